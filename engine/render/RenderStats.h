// Counts from the last drawn frame, for benchmarks and the debug overlay.
#pragma once

#include <cstddef>

namespace zs {

struct RenderStats {
    int drawCalls = 0;
    size_t triangles = 0;
    /// Draws into the sun's shadow map.
    int shadowDraws = 0;
    int billboards = 0;
    /// Items drawn inside merged batch-group draws (each merged draw counts once in drawCalls).
    int batchedItems = 0;
    int frames = 0;
};

}  // namespace zs
