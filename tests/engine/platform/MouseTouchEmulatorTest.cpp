// The mouse standing in for a finger under --touch.
#include "engine/platform/MouseTouchEmulator.h"

#include <gtest/gtest.h>

namespace zs {
namespace {

using T = InputEvent::Type;

// Feeds mouse events to MouseTouchEmulator::translate, which appends its results to a list, and
// checks their type and order. Between a press and release of button 0 the mouse turns into a
// finger; outside that, motion passes through as it came. The emulator remembers the stroke
// between calls, so each test plays its events in sequence on a fresh one.
InputEvent mouse(T type, Vec2 at, int button = 0) {
    InputEvent e;
    e.type = type;
    e.position = at;
    e.button = button;
    return e;
}

TEST(MouseTouchEmulator, LeftDragBecomesOneFingerStroke) {
    MouseTouchEmulator emu;
    std::vector<InputEvent> out;
    emu.translate(mouse(T::MouseMotion, {5, 5}), out);  // hovering: no finger
    emu.translate(mouse(T::MouseDown, {10, 20}), out);
    emu.translate(mouse(T::MouseMotion, {15, 18}), out);
    emu.translate(mouse(T::MouseUp, {15, 18}), out);
    emu.translate(mouse(T::MouseMotion, {30, 30}), out);
    std::vector<T> types;
    for (const InputEvent& e : out) types.push_back(e.type);
    EXPECT_EQ(types, (std::vector<T>{T::MouseMotion, T::FingerDown, T::FingerMotion, T::FingerUp,
                                     T::MouseMotion}));
    EXPECT_EQ(out[1].fingerId, MouseTouchEmulator::kMouseFingerId);
    // The helper sets no delta, so this one comes from the positions: (15, 18) - (10, 20).
    EXPECT_EQ(out[2].delta, Vec2(5, -2));
    EXPECT_EQ(out[3].position, Vec2(15, 18));
}

TEST(MouseTouchEmulator, OtherButtonsPassAndLostFocusLiftsTheFinger) {
    MouseTouchEmulator emu;
    std::vector<InputEvent> out;
    emu.translate(mouse(T::MouseDown, {1, 1}, 1), out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].type, T::MouseDown);
    out.clear();
    emu.translate(mouse(T::MouseDown, {7, 8}), out);
    InputEvent lost;
    lost.type = T::FocusLost;
    emu.translate(lost, out);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[1].type, T::FingerUp);
    // The FocusLost event was given no position, so the lift uses the remembered press point.
    EXPECT_EQ(out[1].position, Vec2(7, 8));
    EXPECT_EQ(out[2].type, T::FocusLost);
}

}  // namespace
}  // namespace zs
