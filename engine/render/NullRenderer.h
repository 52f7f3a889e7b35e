// The headless renderer: keeps each submitted frame and its counts, draws nothing, and runs the
// overlay drawers like the real one so the UI behaves the same without a display.
#pragma once

#include "engine/render/Renderer.h"

namespace zs {

class NullRenderer final : public Renderer {
public:
    /// Nothing to read: returns false.
    bool readPixels(PixelImage& out) override;
    bool isNull() const override { return true; }

protected:
    void drawFrame(const RenderFrame* frame, RenderStats& stats) override;
};

}  // namespace zs
