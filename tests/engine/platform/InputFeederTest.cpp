// Window events as the game's Input sees them.
#include "engine/input/Input.h"
#include "engine/platform/InputFeeder.h"

#include <gtest/gtest.h>

namespace zs {
namespace {

using T = InputEvent::Type;

// Builds window events by hand, passes them one at a time through InputFeeder::apply and checks
// what Input then reports. Each test has its own Input and feeder, so no held key or finger
// carries over. Order matters within a test: endFrame separates frames, and the edge checks depend
// on which side of it an event falls.
InputEvent ev(T type) {
    InputEvent e;
    e.type = type;
    return e;
}
InputEvent key(T type, std::string name, bool repeat = false) {
    InputEvent e = ev(type);
    e.key = std::move(name);
    e.repeat = repeat;
    return e;
}
InputEvent finger(T type, int64_t id, Vec2 at) {
    InputEvent e = ev(type);
    e.fingerId = id;
    e.position = at;
    return e;
}

TEST(InputFeeder, KeysGiveEdgesOncePerPressAndRepeatsAreIgnored) {
    Input input;
    InputFeeder feeder;
    feeder.apply(key(T::KeyDown, "space"), input);
    EXPECT_TRUE(input.getKeyDown("space"));
    input.endFrame();
    // The key is still held from the last frame, so getKey stays true while the down edge must not
    // return.
    feeder.apply(key(T::KeyDown, "space", true), input);
    EXPECT_FALSE(input.getKeyDown("space")) << "auto-repeat is no new press";
    EXPECT_TRUE(input.getKey("space"));
    feeder.apply(key(T::KeyUp, "space"), input);
    EXPECT_TRUE(input.getKeyUp("space"));
    EXPECT_FALSE(feeder.apply(ev(T::Quit), input));
}

TEST(InputFeeder, MouseMotionWheelAndButtons) {
    Input input;
    InputFeeder feeder;
    InputEvent move = ev(T::MouseMotion);
    move.position = {100, 50};
    move.delta = {3, -2};
    feeder.apply(move, input);
    move.delta = {1, 1};
    feeder.apply(move, input);
    InputEvent wheel = ev(T::MouseWheel);
    wheel.delta = {0, 1};
    feeder.apply(wheel, input);
    InputEvent press = ev(T::MouseDown);
    press.button = 1;
    press.position = {110, 60};
    // The press moves the pointer from (100, 50) to (110, 60) without adding to the delta, which
    // stays (3 + 1, -2 + 1) = (4, -1).
    feeder.apply(press, input);
    EXPECT_EQ(input.mouseDelta(), Vec2(4, -1)) << "motion adds up within a frame";
    EXPECT_EQ(input.mouseScrollDelta(), Vec2(0, 1));
    EXPECT_EQ(input.mousePosition(), Vec2(110, 60));
    EXPECT_TRUE(input.getMouseButtonDown(1));
}

TEST(InputFeeder, FingersGetSmallStableIdsAndLostFocusReleasesEverything) {
    Input input;
    InputFeeder feeder;
    feeder.apply(finger(T::FingerDown, 9001, {10, 10}), input);
    feeder.apply(finger(T::FingerDown, 4242, {50, 50}), input);
    ASSERT_EQ(input.touchCount(), 2);
    EXPECT_EQ(input.touch(0).fingerId, 0);
    EXPECT_EQ(input.touch(1).fingerId, 1);
    input.endFrame();
    feeder.apply(finger(T::FingerUp, 9001, {12, 10}), input);
    input.endFrame();
    feeder.apply(finger(T::FingerDown, 7, {30, 30}), input);  // takes the freed id 0
    feeder.apply(finger(T::FingerMotion, 12345, {1, 1}), input);  // never went down: ignored
    ASSERT_EQ(input.touchCount(), 2);
    bool sawZero = false;
    // Searches the whole list, so slot order doesn't matter. The position tells the new finger
    // from 9001, which held id 0 and lifted at (12, 10).
    for (const Touch& t : input.touches()) sawZero |= t.fingerId == 0 && t.position == Vec2(30, 30);
    EXPECT_TRUE(sawZero);

    feeder.apply(key(T::KeyDown, "w"), input);
    InputEvent press = ev(T::MouseDown);
    feeder.apply(press, input);
    input.endFrame();
    // No KeyUp is sent for w, so its release edge has to come from the lost focus itself.
    feeder.apply(ev(T::FocusLost), input);
    EXPECT_FALSE(input.getKey("w"));
    EXPECT_TRUE(input.getKeyUp("w"));
    EXPECT_FALSE(input.getMouseButton(0));
    for (const Touch& t : input.touches()) EXPECT_EQ(t.phase, TouchPhase::Canceled);
}

TEST(InputFeeder, ResizeSetsTheScreenKeepingTheDpi) {
    Input input;
    InputFeeder feeder;
    // The dpi is given only here; the resize below sets just width and height, so 144 must survive
    // it.
    feeder.setScreen(input, 1280, 720, 144.f);
    InputEvent r = ev(T::Resized);
    r.width = 720;
    r.height = 1280;  // a phone turned to portrait
    feeder.apply(r, input);
    EXPECT_EQ(input.screenWidth(), 720);
    EXPECT_EQ(input.screenHeight(), 1280);
    EXPECT_EQ(input.dpi(), 144.f);
}

}  // namespace
}  // namespace zs
