/*
 * Resolves anchors into a rect in the parent's units, then into a frame and a screen rect. The
 * local rect must come first, because the frame is built around its pivot point.
 */
#include "engine/ui/RectLayout.h"

namespace zs {

UiRect RectLayout::localRect(const UiRect& parent) const {
    Vec2 lo = parent.min() + parent.size() * anchorMin;
    Vec2 hi = parent.min() + parent.size() * anchorMax;
    // Equal anchors leave sizeDelta as the whole size: both at 0.5 in a parent spanning 0 to 800,
    // with size 100 and pivot 0.5, give 350 to 450.
    Vec2 size = (hi - lo) + sizeDelta;
    // The anchored position is measured from the point of the anchor span under the pivot.
    Vec2 reference = lo + (hi - lo) * pivot;
    Vec2 pivotPoint = reference + anchoredPosition;
    Vec2 min = pivotPoint - size * pivot;
    return {min.x, min.y, size.x, size.y};
}

RectLayoutResult RectLayout::resolve(const UiRect& parentLocal, const UiFrame& parentFrame) const {
    RectLayoutResult out;
    out.local = localRect(parentLocal);
    Vec2 pivotPoint = out.local.min() + out.local.size() * pivot;
    out.frame.scale = parentFrame.scale * scale;
    // Chosen so that the pivot lands on the same screen point whatever this rect's own scale is.
    out.frame.offset = parentFrame.apply(pivotPoint) - out.frame.scale * pivotPoint;
    out.screen = out.frame.apply(out.local);
    return out;
}

void RectLayout::stretchToParent(float inset) {
    anchorMin = {0.f, 0.f};
    anchorMax = {1.f, 1.f};
    anchoredPosition = {0.f, 0.f};
    sizeDelta = {-2.f * inset, -2.f * inset};
}

}  // namespace zs
