// A scrolling container: dragging (or the wheel) moves its content rect inside the viewport,
// which clips what lies outside it. Clamped movement keeps the content covering the viewport;
// with inertia a released drag glides on and slows down.
#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/TypeBuilder.h"
#include "engine/ui/PointerHandlers.h"
#include "engine/ui/UiEvent.h"

namespace zs {

class RectTransform;

enum class MovementType { Unrestricted, Clamped };

class ScrollRect : public Component, public BeginDragHandler, public DragHandler, public EndDragHandler, public ScrollHandler {
public:
    static void describe(TypeBuilder<ScrollRect>& t);

    /// Uses its own rect as viewport when none was set, and clips it.
    void awake() override;
    /// Inertia and clamping (after layout changes such as rows added to the content).
    void lateUpdate() override;

    Handle<RectTransform> content;
    Handle<RectTransform> viewport;
    bool horizontal = true;
    bool vertical = true;
    MovementType movementType = MovementType::Clamped;
    bool inertia = true;
    /// Fraction of speed kept after one second.
    float decelerationRate = 0.135f;
    /// Canvas units per wheel step.
    float scrollSensitivity = 20.f;
    /// The content moved (its anchored position changed); argument: normalizedPosition.
    UiEvent<Vec2> onValueChanged;

    /// 0..1 per axis: (0, 0) shows the content's bottom-left, (1, 1) its top-right.
    Vec2 normalizedPosition() const;
    void setNormalizedPosition(Vec2 p);
    Vec2 velocity() const { return velocity_; }
    void stopMovement() { velocity_ = {0.f, 0.f}; }

    /// How far the content may move from where it is and still cover the viewport (per axis,
    /// in content-parent units); zero when it already lies within the limits.
    Vec2 clampOffset() const;

    void onBeginDrag(const PointerEvent& e) override;
    void onDrag(const PointerEvent& e) override;
    void onEndDrag(const PointerEvent& e) override;
    void onScroll(const PointerEvent& e) override;

private:
    RectTransform* viewportRect() const;
    /// Screen motion to the content's parent units.
    Vec2 toContentUnits(Vec2 screenDelta) const;
    void moveContent(Vec2 delta);
    Vec2 dragStartPointer_;
    Vec2 dragStartContent_;
    Vec2 velocity_{0.f, 0.f};
    bool dragging_ = false;
};

}  // namespace zs
