// Lets the mouse act as a finger (the `--touch` option), so touch controls can be tried on a
// desktop: a left-button press is a finger going down, motion while held moves it, release
// lifts it. Other mouse events pass through unchanged.
#pragma once

#include "engine/platform/InputEvent.h"

#include <vector>

namespace zs {

class MouseTouchEmulator {
public:
    /// The finger id the emulated touch uses (kept apart from real finger ids by its value).
    static constexpr int64_t kMouseFingerId = -1;

    /// Appends `e`, or what it becomes as a touch, to `out`.
    void translate(const InputEvent& e, std::vector<InputEvent>& out);

private:
    bool down_ = false;
    Vec2 last_;
};

}  // namespace zs
