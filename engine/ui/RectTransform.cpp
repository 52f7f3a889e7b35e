/*
 * Holds the editable layout settings of a widget and packs them, with the transform's scale, into
 * a RectLayout for the layout math. Changing a setting leaves the stored rects as they were until
 * the next layout.
 */
#include "engine/ui/RectTransform.h"

#include "engine/scene/Object.h"
#include "engine/ui/Canvas.h"

namespace zs {

void RectTransform::stretchToParent(float inset) {
    anchorMin = {0.f, 0.f};
    anchorMax = {1.f, 1.f};
    anchoredPosition = {0.f, 0.f};
    sizeDelta = {-2.f * inset, -2.f * inset};
}

void RectTransform::setSizeWithCurrentAnchors(int axis, float size) {
    int a = axis == 0 ? 0 : 1;
    // The anchors' span in the parent, from the last layout of the parent rect.
    float span = 0.f;
    if (Transform* p = transform().parent()) {
        if (auto* parent = p->object().getComponent<RectTransform>()) {
            // Without a parent RectTransform the span stays 0 and sizeDelta becomes the full size.
            span = (anchorMax[a] - anchorMin[a]) * parent->rect().size()[a];
        }
    }
    // Anchors 0 to 1 in a parent 300 wide span 300, so asking for 120 stores -180.
    sizeDelta[a] = size - span;
}

Canvas* RectTransform::canvas() const { return canvas_.get(); }

RectLayout RectTransform::layout() const {
    Vec3 s = transform().localScale();
    return {anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta, {s.x, s.y}};
}

void RectTransform::describe(TypeBuilder<RectTransform>& t) {
    t.field("anchorMin", &RectTransform::anchorMin);
    t.field("anchorMax", &RectTransform::anchorMax);
    t.field("pivot", &RectTransform::pivot);
    t.field("anchoredPosition", &RectTransform::anchoredPosition);
    t.field("sizeDelta", &RectTransform::sizeDelta);
    t.field("clipChildren", &RectTransform::clipChildren);
}

}  // namespace zs
