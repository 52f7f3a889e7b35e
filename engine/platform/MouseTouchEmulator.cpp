/*
 * Turns left-button mouse events into the touches of one finger, carrying the held state and the
 * last position from call to call, so events must arrive in order.
 */
#include "engine/platform/MouseTouchEmulator.h"

namespace zs {

void MouseTouchEmulator::translate(const InputEvent& e, std::vector<InputEvent>& out) {
    using T = InputEvent::Type;
    InputEvent t = e;
    t.fingerId = kMouseFingerId;
    switch (e.type) {
        case T::MouseDown:
            if (e.button != 0) break;
            t.type = T::FingerDown;
            down_ = true;
            last_ = e.position;
            out.push_back(t);
            return;
        case T::MouseMotion:
            if (!down_) break;
            t.type = T::FingerMotion;
            // Measured from the last position handled here: from (100, 50) to (103, 48) gives (3,
            // -2).
            t.delta = e.position - last_;
            last_ = e.position;
            out.push_back(t);
            return;
        case T::MouseUp:
            if (e.button != 0 || !down_) break;
            t.type = T::FingerUp;
            down_ = false;
            out.push_back(t);
            return;
        case T::FocusLost:
            // A release outside the window never arrives: lift the finger now.
            if (down_) {
                t.type = T::FingerUp;
                t.position = last_;
                down_ = false;
                out.push_back(t);
            }
            // Breaks instead of returning, so the focus loss itself still follows the lift.
            break;
        default: break;
    }
    out.push_back(e);
}

}  // namespace zs
