// The rendering facade: takes the frame the RenderWorld built and draws it, then the overlay
// drawers (the UI), into the back buffer; the platform presents it. Reached through
// engine.service<Renderer>(). Implementations: OpenGL 3.3 (createGlRenderer) and NullRenderer
// for headless runs, which draws nothing but runs the overlay drawers the same way.
#pragma once

#include "engine/render/PixelImage.h"
#include "engine/render/RenderFrame.h"
#include "engine/render/RenderStats.h"

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace zs {

class Renderer {
public:
    virtual ~Renderer() = default;

    /// The frame to draw next; replaces one submitted earlier and not drawn yet.
    void submit(RenderFrame frame) { pending_ = std::move(frame); }
    /// Draws the submitted frame (or clears to black when none came), then calls the overlay
    /// drawers in the order they were added. The platform calls this once per frame, before
    /// present. Drawers may add or remove drawers; changes apply from the next frame.
    void draw();
    /// The frame drawn last (kept until the next draw), for tests and screenshots.
    const std::optional<RenderFrame>& lastFrame() const { return last_; }

    /// Called after the 3D scene and screen effects, before present (the UI draws here).
    /// Returns an id for removeOverlayDrawer.
    int addOverlayDrawer(std::function<void()> drawer);
    void removeOverlayDrawer(int id);

    /// Back buffer size in pixels; the platform sets it on start and on every resize.
    void setOutputSize(int width, int height);
    int outputWidth() const { return width_; }
    int outputHeight() const { return height_; }

    /// The back buffer as drawn so far, top row first; false (and `out` untouched) when there
    /// is nothing to read (null renderer).
    virtual bool readPixels(PixelImage& out) = 0;
    /// True for the headless twin.
    virtual bool isNull() const = 0;
    const RenderStats& stats() const { return stats_; }

protected:
    /// Draws one frame (nullptr: nothing submitted) and fills `stats`.
    virtual void drawFrame(const RenderFrame* frame, RenderStats& stats) = 0;

private:
    std::optional<RenderFrame> pending_;
    std::optional<RenderFrame> last_;
    std::vector<std::pair<int, std::function<void()>>> overlays_;
    int nextOverlayId_ = 1;
    int width_ = 1280;
    int height_ = 720;
    RenderStats stats_;
};

/// The OpenGL 3.3 core renderer. Needs the window's GL context current on this thread; returns
/// nullptr after an error line when GL cannot be loaded or its shaders do not build.
std::unique_ptr<Renderer> createGlRenderer();

}  // namespace zs
