// Draws a UiDrawList into the current frame buffer. The Dear ImGui implementation needs the
// window's GL context current on the calling thread; headless runs never make one.
#pragma once

#include "engine/ui/UiDrawList.h"

#include <memory>

namespace zs {

class UiDrawer {
public:
    virtual ~UiDrawer() = default;
    /// Draws `list` over a `width` × `height` pixel frame buffer.
    virtual void draw(const UiDrawList& list, int width, int height) = 0;
};

/// The Dear ImGui drawer with the DejaVu Sans fonts; nullptr with an error line when ImGui's
/// GL backend cannot start.
std::unique_ptr<UiDrawer> createImGuiUiDrawer();

}  // namespace zs
