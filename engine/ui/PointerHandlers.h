// The pointer events the UISystem delivers, and the small interfaces a component implements to
// receive them. An event goes to the object under the pointer or to the nearest ancestor with a
// component implementing that interface (every such component on that object gets it). The
// interfaces are kept together because each is one function and they are only used as a set.
#pragma once

#include "engine/core/Handle.h"
#include "engine/core/Math.h"

namespace zs {

class Object;

/// One pointer (the mouse, or one finger) at the moment of an event. Positions in screen
/// pixels from the bottom-left.
struct PointerEvent {
    /// kMousePointer for the mouse, else the finger id.
    int pointerId = -1;
    static constexpr int kMousePointer = -1;
    Vec2 position;
    /// Motion since the previous frame.
    Vec2 delta;
    /// Where the press began.
    Vec2 pressPosition;
    /// Wheel motion (scroll events only).
    Vec2 scrollDelta;
    /// The object the pointer is over (the raycast target), null when none.
    Handle<Object> hovered;
    /// The object that received the press.
    Handle<Object> pressed;
    /// A drag has begun for this press.
    bool dragging = false;
};

struct PointerEnterHandler {
    virtual ~PointerEnterHandler() = default;
    virtual void onPointerEnter(const PointerEvent& e) = 0;
};
struct PointerExitHandler {
    virtual ~PointerExitHandler() = default;
    virtual void onPointerExit(const PointerEvent& e) = 0;
};
struct PointerDownHandler {
    virtual ~PointerDownHandler() = default;
    virtual void onPointerDown(const PointerEvent& e) = 0;
};
struct PointerUpHandler {
    virtual ~PointerUpHandler() = default;
    virtual void onPointerUp(const PointerEvent& e) = 0;
};
/// Released over the same object that received the press (and no other object took a drag).
struct PointerClickHandler {
    virtual ~PointerClickHandler() = default;
    virtual void onPointerClick(const PointerEvent& e) = 0;
};
/// Once the pointer moved past the drag threshold while pressed.
struct BeginDragHandler {
    virtual ~BeginDragHandler() = default;
    virtual void onBeginDrag(const PointerEvent& e) = 0;
};
struct DragHandler {
    virtual ~DragHandler() = default;
    virtual void onDrag(const PointerEvent& e) = 0;
};
struct EndDragHandler {
    virtual ~EndDragHandler() = default;
    virtual void onEndDrag(const PointerEvent& e) = 0;
};
/// The mouse wheel over this object.
struct ScrollHandler {
    virtual ~ScrollHandler() = default;
    virtual void onScroll(const PointerEvent& e) = 0;
};

}  // namespace zs
