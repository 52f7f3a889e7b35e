// Plain geometry of the UI: rectangles in pixels with the origin at the bottom-left of the
// screen (as touches and the mouse report them), and the per-axis scale-and-offset frame
// that maps a widget's local layout units to screen pixels.
#pragma once

#include "engine/core/Math.h"

#include <algorithm>

namespace zs {

struct UiRect {
    float x = 0.f;
    float y = 0.f;
    float width = 0.f;
    float height = 0.f;

    Vec2 min() const { return {x, y}; }
    Vec2 max() const { return {x + width, y + height}; }
    Vec2 size() const { return {width, height}; }
    Vec2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    /// Edges included on the low side, excluded on the high side, so neighbours never share a point.
    bool contains(Vec2 p) const { return p.x >= x && p.y >= y && p.x < x + width && p.y < y + height; }
    /// The overlap (zero size when there is none).
    UiRect intersect(const UiRect& o) const {
        float x0 = std::max(x, o.x), y0 = std::max(y, o.y);
        float x1 = std::min(x + width, o.x + o.width), y1 = std::min(y + height, o.y + o.height);
        return {x0, y0, std::max(0.f, x1 - x0), std::max(0.f, y1 - y0)};
    }
    static UiRect fromMinMax(Vec2 lo, Vec2 hi) { return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y}; }
    bool operator==(const UiRect&) const = default;
};

/// screen = offset + scale * local, per axis (no rotation).
struct UiFrame {
    Vec2 offset{0.f, 0.f};
    Vec2 scale{1.f, 1.f};

    Vec2 apply(Vec2 local) const { return offset + scale * local; }
    Vec2 inverse(Vec2 screen) const {
        return {scale.x != 0.f ? (screen.x - offset.x) / scale.x : 0.f,
                scale.y != 0.f ? (screen.y - offset.y) / scale.y : 0.f};
    }
    /// Scales keep their sign; a negative scale mirrors, and the rect is normalised.
    UiRect apply(const UiRect& r) const {
        Vec2 a = apply(r.min()), b = apply(r.max());
        return UiRect::fromMinMax(glm::min(a, b), glm::max(a, b));
    }
};

}  // namespace zs
