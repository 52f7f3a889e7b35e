/*
 * Moves the submitted frame from pending_ to last_, draws it and then runs the overlays, so each
 * submission is drawn at most once.
 */
#include "engine/render/Renderer.h"

#include <algorithm>

namespace zs {

void Renderer::draw() {
    RenderStats stats;
    stats.frames = stats_.frames + 1;
    if (pending_) {
        last_ = std::move(pending_);
        // A moved-from optional still holds a value; without the reset, the next draw would take
        // it for a new submission.
        pending_.reset();
    } else {
        last_.reset();
    }
    drawFrame(last_ ? &*last_ : nullptr, stats);
    stats_ = stats;
    // Copy: a drawer may add or remove drawers while they run.
    auto drawers = overlays_;
    for (auto& [id, drawer] : drawers) drawer();
}

int Renderer::addOverlayDrawer(std::function<void()> drawer) {
    overlays_.emplace_back(nextOverlayId_, std::move(drawer));
    return nextOverlayId_++;
}

void Renderer::removeOverlayDrawer(int id) {
    std::erase_if(overlays_, [id](const auto& entry) { return entry.first == id; });
}

void Renderer::setOutputSize(int width, int height) {
    width_ = std::max(1, width);
    height_ = std::max(1, height);
}

}  // namespace zs
