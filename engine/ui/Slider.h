// A value between minValue and maxValue set by pressing or dragging along the slider; shows it
// by stretching its fill rect and moving its handle rect. Also used as a plain bar (health above
// a character) with no interaction.
#pragma once

#include "engine/ui/Selectable.h"
#include "engine/ui/UiEvent.h"

namespace zs {

class RectTransform;

enum class SliderDirection { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

class Slider : public Selectable, public BeginDragHandler, public DragHandler {
public:
    static void describe(TypeBuilder<Slider>& t);

    void onEnable() override;

    /// Stretched from the start edge to the value (its anchors are set).
    Handle<RectTransform> fillRect;
    /// Placed at the value (its anchors are set).
    Handle<RectTransform> handleRect;
    SliderDirection direction = SliderDirection::LeftToRight;
    UiEvent<float> onValueChanged;

    float value() const { return value_; }
    /// Clamped to min..max (and rounded with wholeNumbers); listeners hear a change.
    void setValue(float v);
    void setValueWithoutNotify(float v);
    float minValue() const { return min_; }
    float maxValue() const { return max_; }
    void setRange(float min, float max);
    bool wholeNumbers() const { return whole_; }
    void setWholeNumbers(bool whole);
    /// 0..1 within the range.
    float normalizedValue() const;
    void setNormalizedValue(float t);

    void onPointerDown(const PointerEvent& e) override;
    void onBeginDrag(const PointerEvent& e) override;
    void onDrag(const PointerEvent& e) override;

private:
    void set(float v, bool notify);
    void updateVisuals();
    void valueFromPointer(Vec2 screen);
    float value_ = 0.f;
    float min_ = 0.f;
    float max_ = 1.f;
    bool whole_ = false;
};

}  // namespace zs
