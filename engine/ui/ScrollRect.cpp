/*
 * Scrolls by changing the content's anchoredPosition. Drags, wheel steps, inertia and
 * setNormalizedPosition all go through moveContent, which clamps if required and then notifies
 * listeners. Limits are worked out in the units of the content's parent: the viewport's screen
 * rect is mapped back through that parent's frame, while the content's rect is computed afresh
 * from its settings. Parent and viewport rects come from the last layout, so results are only as
 * current as that.
 */
#include "engine/ui/ScrollRect.h"

#include "engine/core/Time.h"
#include "engine/scene/Object.h"
#include "engine/ui/RectTransform.h"

#include <algorithm>
#include <cmath>

namespace zs {

namespace {
RectTransform* parentRect(const RectTransform& r) {
    Transform* p = r.transform().parent();
    return p ? p->object().getComponent<RectTransform>() : nullptr;
}
}  // namespace

void ScrollRect::awake() {
    if (viewport.isNull()) viewport = Handle<RectTransform>(getComponent<RectTransform>());
    // Set on an explicitly assigned viewport as well as on the default one.
    if (RectTransform* v = viewport.get()) v->clipChildren = true;
}

RectTransform* ScrollRect::viewportRect() const {
    RectTransform* v = viewport.get();
    return v ? v : getComponent<RectTransform>();
}

Vec2 ScrollRect::toContentUnits(Vec2 screenDelta) const {
    RectTransform* c = content.get();
    RectTransform* p = c ? parentRect(*c) : nullptr;
    // The content's position is in its parent's units, so the parent's scale applies: at scale 2,
    // 30 pixels are 15 units. A zero scale yields no motion on that axis.
    Vec2 scale = p ? p->frame().scale : Vec2(1.f, 1.f);
    return {scale.x != 0.f ? screenDelta.x / scale.x : 0.f, scale.y != 0.f ? screenDelta.y / scale.y : 0.f};
}

Vec2 ScrollRect::clampOffset() const {
    RectTransform* c = content.get();
    RectTransform* v = viewportRect();
    RectTransform* p = c ? parentRect(*c) : nullptr;
    if (!c || !v || !p) return {0.f, 0.f};
    // Both rects in the content parent's units; the content's rect from its current settings,
    // so a move made since the last layout counts.
    UiRect cr = c->layout().localRect(p->rect());
    const UiRect& vs = v->screenRect();
    // An inverse may swap the corners under a negative scale, hence the min and max per axis
    // below.
    Vec2 v0 = p->frame().inverse(vs.min()), v1 = p->frame().inverse(vs.max());
    Vec2 offset{0.f, 0.f};
    for (int a = 0; a < 2; ++a) {
        float c0 = cr.min()[a], c1 = cr.max()[a];
        float lo = std::min(v0[a], v1[a]), hi = std::max(v0[a], v1[a]);
        if (c1 - c0 < hi - lo) {
            // Smaller than the viewport: it sits where its pivot puts it.
            float target = lo + (hi - lo - (c1 - c0)) * c->pivot[a];
            offset[a] = target - c0;
        } else if (c0 > lo) {
            // A gap at the low edge: with the viewport at 0 to 100 and content at 20 to 220, the
            // offset is -20. The next branch closes a gap at the high edge the same way.
            offset[a] = lo - c0;
        } else if (c1 < hi) {
            offset[a] = hi - c1;
        }
    }
    // A locked axis is not corrected either, even if its content lies outside the limits.
    if (!horizontal) offset.x = 0.f;
    if (!vertical) offset.y = 0.f;
    return offset;
}

void ScrollRect::moveContent(Vec2 delta) {
    RectTransform* c = content.get();
    if (!c || (delta.x == 0.f && delta.y == 0.f)) return;
    c->anchoredPosition += delta;
    // The move has to be applied first, since clampOffset measures from the content's current
    // anchoredPosition.
    if (movementType == MovementType::Clamped) c->anchoredPosition += clampOffset();
    onValueChanged.invoke(normalizedPosition());
}

Vec2 ScrollRect::normalizedPosition() const {
    RectTransform* c = content.get();
    RectTransform* v = viewportRect();
    RectTransform* p = c ? parentRect(*c) : nullptr;
    if (!c || !v || !p) return {0.f, 0.f};
    UiRect cr = c->layout().localRect(p->rect());
    Vec2 v0 = p->frame().inverse(v->screenRect().min());
    Vec2 v1 = p->frame().inverse(v->screenRect().max());
    Vec2 out{0.f, 0.f};
    for (int a = 0; a < 2; ++a) {
        // The length of content that does not fit in the viewport, which is the whole scroll
        // range. Content from -50 to 250 behind a viewport from 0 to 100 hides 200 and reads (0 +
        // 50) / 200 = 0.25. When nothing is hidden the axis reads 0.
        float hidden = cr.size()[a] - std::fabs(v1[a] - v0[a]);
        if (hidden > 1e-4f) out[a] = std::clamp((std::min(v0[a], v1[a]) - cr.min()[a]) / hidden, 0.f, 1.f);
    }
    return out;
}

void ScrollRect::setNormalizedPosition(Vec2 n) {
    RectTransform* c = content.get();
    RectTransform* v = viewportRect();
    RectTransform* p = c ? parentRect(*c) : nullptr;
    if (!c || !v || !p) return;
    UiRect cr = c->layout().localRect(p->rect());
    Vec2 v0 = p->frame().inverse(v->screenRect().min());
    Vec2 v1 = p->frame().inverse(v->screenRect().max());
    Vec2 delta{0.f, 0.f};
    for (int a = 0; a < 2; ++a) {
        float hidden = cr.size()[a] - std::fabs(v1[a] - v0[a]);
        if (hidden <= 0.f) continue;
        // Inverts normalizedPosition by finding where the content's low edge must be: 0.25 of 200
        // hidden units puts it 50 below the viewport's low edge.
        float want = std::min(v0[a], v1[a]) - std::clamp(n[a], 0.f, 1.f) * hidden;
        delta[a] = want - cr.min()[a];
    }
    if (!horizontal) delta.x = 0.f;
    if (!vertical) delta.y = 0.f;
    moveContent(delta);
}

void ScrollRect::lateUpdate() {
    float dt = time().unscaledDeltaTime();
    if (!dragging_ && inertia && dt > 0.f && (velocity_.x != 0.f || velocity_.y != 0.f)) {
        moveContent(velocity_ * dt);
        // Raising the rate to dt makes the slowdown independent of frame rate: at 0.135, a speed
        // of 1000 falls to 135 after one second, however many frames that takes.
        velocity_ *= std::pow(std::clamp(decelerationRate, 0.f, 1.f), dt);
        // Decay alone only approaches zero, so speeds below one unit per second are cut off.
        if (glm::length(velocity_) < 1.f) velocity_ = {0.f, 0.f};
    }
    if (movementType == MovementType::Clamped) {
        Vec2 off = clampOffset();
        if (off.x != 0.f || off.y != 0.f) {
            // Only the axis that hit a limit loses its speed; the other keeps gliding.
            if (off.x != 0.f) velocity_.x = 0.f;
            if (off.y != 0.f) velocity_.y = 0.f;
            if (RectTransform* c = content.get()) c->anchoredPosition += off;
        }
    }
}

void ScrollRect::onBeginDrag(const PointerEvent& e) {
    RectTransform* c = content.get();
    if (!c) return;
    dragging_ = true;
    // Grabbing the content stops a glide still under way.
    velocity_ = {0.f, 0.f};
    // From where the press began, so the content stays under the finger through the threshold.
    dragStartPointer_ = e.pressPosition;
    dragStartContent_ = c->anchoredPosition;
}

void ScrollRect::onDrag(const PointerEvent& e) {
    RectTransform* c = content.get();
    if (!c || !dragging_) return;
    Vec2 move = toContentUnits(e.position - dragStartPointer_);
    if (!horizontal) move.x = 0.f;
    if (!vertical) move.y = 0.f;
    Vec2 before = c->anchoredPosition;
    // The target is computed from the start of the drag, not from the last frame, so clamped
    // motion does not build up an error: a pointer that went past the limit must come back before
    // the content follows.
    moveContent(dragStartContent_ + move - before);
    float dt = time().unscaledDeltaTime();
    // Uses the distance really moved after clamping, blended half and half with the old value to
    // smooth jitter: from 0, a frame at 400 gives 200. The result drives the glide after release.
    if (dt > 0.f) velocity_ = glm::mix(velocity_, (c->anchoredPosition - before) / dt, 0.5f);
}

void ScrollRect::onEndDrag(const PointerEvent&) { dragging_ = false; }

void ScrollRect::onScroll(const PointerEvent& e) {
    // The wheel away from the user shows what lies above: the content moves down.
    Vec2 d{e.scrollDelta.x, -e.scrollDelta.y};
    if (!horizontal) d.x = 0.f;
    if (!vertical) d.y = 0.f;
    // Wheel steps become content-parent units directly, without the pixel conversion that drags
    // need.
    moveContent(d * scrollSensitivity);
}

void ScrollRect::describe(TypeBuilder<ScrollRect>& t) {
    t.field("horizontal", &ScrollRect::horizontal);
    t.field("vertical", &ScrollRect::vertical);
    t.field("movementType", &ScrollRect::movementType);
    t.field("inertia", &ScrollRect::inertia);
    t.field("decelerationRate", &ScrollRect::decelerationRate);
    t.field("scrollSensitivity", &ScrollRect::scrollSensitivity);
}

}  // namespace zs
