// The anchor layout of one rect inside its parent's: anchors (fractions of the parent),
// pivot (fraction of the rect itself), anchored position (pivot offset from the anchor
// reference point) and size delta (size beyond the anchors' span), in layout units. Pure
// math: RectTransform keeps one and the UISystem resolves it every frame.
#pragma once

#include "engine/ui/UiGeometry.h"

namespace zs {

struct RectLayoutResult {
    /// The rect in the parent's layout units.
    UiRect local;
    /// Maps this rect's layout units (the same numbers as `local`) to screen pixels.
    UiFrame frame;
    /// The rect in screen pixels.
    UiRect screen;
};

struct RectLayout {
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 anchoredPosition{0.f, 0.f};
    Vec2 sizeDelta{100.f, 100.f};
    /// Scales the rect and everything inside it about the pivot.
    Vec2 scale{1.f, 1.f};

    /// The rect inside `parent` (the parent's rect in its own layout units).
    UiRect localRect(const UiRect& parent) const;
    /// Local rect, frame and screen rect, given the parent's local rect and frame.
    RectLayoutResult resolve(const UiRect& parentLocal, const UiFrame& parentFrame) const;

    /// Sets anchors and size so the rect fills its parent, with `inset` on every side.
    void stretchToParent(float inset = 0.f);
};

}  // namespace zs
