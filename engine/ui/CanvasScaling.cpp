/*
 * Picks a candidate scale according to the mode, then passes every result through one last check,
 * so callers can divide by it.
 */
#include "engine/ui/CanvasScaling.h"

#include <algorithm>
#include <cmath>

namespace zs {

float CanvasScaling::factor(Vec2 screen, float dpi) const {
    float f = 1.f;
    switch (mode) {
    case CanvasScaleMode::ConstantPixelSize:
        f = scaleFactor;
        break;
    case CanvasScaleMode::ConstantPhysicalSize:
        // A display that does not know its DPI reports 0; treat it as the reference.
        f = (dpi > 0.f ? dpi : referenceDpi) / std::max(referenceDpi, 1.f);
        break;
    case CanvasScaleMode::ScaleWithScreenSize: {
        float sx = screen.x / std::max(referenceResolution.x, 1.f);
        float sy = screen.y / std::max(referenceResolution.y, 1.f);
        if (screenMatchMode == ScreenMatchMode::Expand) {
            f = std::min(sx, sy);
        } else if (screenMatchMode == ScreenMatchMode::Shrink) {
            f = std::max(sx, sy);
        } else {
            float m = std::clamp(matchWidthOrHeight, 0.f, 1.f);
            // Averages the exponents, not the scales: with sx 2, sy 0.5 and m 0.5 the logs 1 and
            // -1 cancel and f is 1. The 1e-6 floor keeps log2 away from zero.
            f = std::exp2(std::log2(std::max(sx, 1e-6f)) * (1.f - m) + std::log2(std::max(sy, 1e-6f)) * m);
        }
        break;
    }
    }
    return std::isfinite(f) && f > 1e-4f ? f : 1e-4f;
}

}  // namespace zs
