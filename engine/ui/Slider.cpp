/*
 * Keeps a number inside a range and shows it by moving the anchors of a fill rect and a handle
 * rect. Setters and pointer input both end in set(), which limits the value, redraws and then
 * tells listeners. Pointer input first turns a screen position into a 0..1 fraction of an area,
 * and the drawing turns the value back into such a fraction.
 */
#include "engine/ui/Slider.h"

#include "engine/scene/Object.h"
#include "engine/ui/RectTransform.h"

#include <algorithm>
#include <cmath>

namespace zs {

namespace {
bool horizontalDir(SliderDirection d) { return d == SliderDirection::LeftToRight || d == SliderDirection::RightToLeft; }
bool reversed(SliderDirection d) { return d == SliderDirection::RightToLeft || d == SliderDirection::TopToBottom; }
}  // namespace

void Slider::onEnable() {
    Selectable::onEnable();
    // The fields bound in describe() point straight at the members, bypassing set(), so the
    // anchors are matched to them here.
    updateVisuals();
}

void Slider::setValue(float v) { set(v, true); }
void Slider::setValueWithoutNotify(float v) { set(v, false); }

void Slider::setRange(float min, float max) {
    // Swapped limits are put in order because std::clamp needs min <= max.
    min_ = std::min(min, max);
    max_ = std::max(min, max);
    set(value_, true);
}

void Slider::setWholeNumbers(bool whole) {
    whole_ = whole;
    set(value_, true);
}

float Slider::normalizedValue() const { return max_ > min_ ? (value_ - min_) / (max_ - min_) : 0.f; }

void Slider::setNormalizedValue(float t) { setValue(min_ + (max_ - min_) * std::clamp(t, 0.f, 1.f)); }

void Slider::set(float v, bool notify) {
    // NaN would pass through the clamp, so it becomes the minimum; both infinities do too.
    if (!std::isfinite(v)) v = min_;
    v = std::clamp(v, min_, max_);
    if (whole_) v = std::round(v);
    bool changed = v != value_;
    value_ = v;
    // Redrawn even for an unchanged value: 5 in 0..10 fills half, but after setRange(0, 20) only a
    // quarter, with no event.
    updateVisuals();
    if (changed && notify) onValueChanged.invoke(v);
}

void Slider::updateVisuals() {
    float t = normalizedValue();
    int axis = horizontalDir(direction) ? 0 : 1;
    int other = 1 - axis;
    if (RectTransform* fill = fillRect.get()) {
        fill->anchorMin[other] = 0.f;
        fill->anchorMax[other] = 1.f;
        // A reversed fill grows from the far edge: t = 0.25 spans 0.75..1 instead of 0..0.25.
        fill->anchorMin[axis] = reversed(direction) ? 1.f - t : 0.f;
        fill->anchorMax[axis] = reversed(direction) ? 1.f : t;
    }
    if (RectTransform* handle = handleRect.get()) {
        handle->anchorMin[other] = 0.f;
        handle->anchorMax[other] = 1.f;
        handle->anchorMin[axis] = handle->anchorMax[axis] = reversed(direction) ? 1.f - t : t;
    }
}

void Slider::valueFromPointer(Vec2 screen) {
    // The area the value spans: the handle's or the fill's parent, else the slider itself.
    RectTransform* area = nullptr;
    for (RectTransform* r : {handleRect.get(), fillRect.get()}) {
        if (r && r->transform().parent()) {
            area = r->transform().parent()->object().getComponent<RectTransform>();
            if (area) break;
        }
    }
    if (!area) area = getComponent<RectTransform>();
    if (!area) return;
    const UiRect& r = area->screenRect();
    int axis = horizontalDir(direction) ? 0 : 1;
    float size = r.size()[axis];
    if (size <= 0.f) return;
    // With the area starting at 100 and 200 wide, a pointer at 150 gives 0.25, or 0.75 reversed;
    // positions outside are clamped by setNormalizedValue().
    float t = (screen[axis] - r.min()[axis]) / size;
    setNormalizedValue(reversed(direction) ? 1.f - t : t);
}

void Slider::onPointerDown(const PointerEvent& e) {
    Selectable::onPointerDown(e);
    if (isInteractable()) valueFromPointer(e.position);
}

void Slider::onBeginDrag(const PointerEvent& e) {
    if (isInteractable()) valueFromPointer(e.position);
}

void Slider::onDrag(const PointerEvent& e) {
    if (isInteractable()) valueFromPointer(e.position);
}

void Slider::describe(TypeBuilder<Slider>& t) {
    t.inherit<Selectable>();
    t.field("direction", &Slider::direction);
    t.field("minValue", &Slider::min_);
    t.field("maxValue", &Slider::max_);
    t.field("wholeNumbers", &Slider::whole_);
    t.field("value", &Slider::value_);
    t.invokable("SetValue", &Slider::setValue);
}

}  // namespace zs
