/*
 * Feeds raw keys, mouse, wheel, touches and screen size into an Input and reads them back through
 * its queries. endFrame marks the frame boundary: it drops press and release edges, clears mouse
 * motion and removes ended touches, while held keys and live touches carry over. Named axes and
 * buttons go through bindings, which the settings test overrides from text.
 */
#include "engine/input/Input.h"

#include "engine/core/Log.h"

#include <gtest/gtest.h>

#include <cmath>

namespace zs {
namespace {

TEST(Input, KeyEdgesLastOneFrame) {
    Input in;
    in.setKey("w", true);
    in.setKey("w", true);  // auto-repeat is no new press
    EXPECT_TRUE(in.getKeyDown("w"));
    EXPECT_TRUE(in.getKey("w"));
    EXPECT_TRUE(in.anyKeyDown());
    in.endFrame();
    EXPECT_FALSE(in.getKeyDown("w"));
    EXPECT_TRUE(in.getKey("w"));
    in.setKey("w", false);
    EXPECT_TRUE(in.getKeyUp("w"));
    EXPECT_FALSE(in.getKey("w"));
    in.endFrame();
    EXPECT_FALSE(in.getKeyUp("w"));
    // A tap inside one frame is both down and up.
    in.setMouseButton(0, true);
    in.setMouseButton(0, false);
    // The release must not erase the press edge, or a tap shorter than a frame would go unnoticed.
    EXPECT_TRUE(in.getMouseButtonDown(0));
    EXPECT_TRUE(in.getMouseButtonUp(0));
    // Fire1 is bound to mouse button 0 by default, and named buttons see the same edges.
    EXPECT_TRUE(in.getButtonDown("Fire1"));
    EXPECT_FALSE(in.getMouseButton(7));
}

TEST(Input, DefaultBindingsDriveNamedAxesAndButtons) {
    struct Case {
        const char* what;
        std::function<void(Input&)> feed;
        const char* name;
        float axis;  // for axes
        bool held;   // for buttons
    };
    // Two keys on the same side count once, so d and right give 1, not 2. Mouse and wheel are
    // scaled by 0.1: a motion of 30 reads as 3 and a scroll of 2 as 0.2. A scripted value replaces
    // the keys rather than adding to them.
    const Case cases[] = {
        {"d", [](Input& i) { i.setKey("d", true); }, "Horizontal", 1.f, false},
        {"left arrow", [](Input& i) { i.setKey("left", true); }, "Horizontal", -1.f, false},
        {"both sides cancel", [](Input& i) { i.setKey("a", true); i.setKey("d", true); }, "Horizontal", 0.f, false},
        {"d and right", [](Input& i) { i.setKey("d", true); i.setKey("right", true); }, "Horizontal", 1.f, false},
        {"w", [](Input& i) { i.setKey("w", true); }, "Vertical", 1.f, false},
        {"mouse motion", [](Input& i) { i.addMouseDelta({30, -10}); }, "Mouse X", 3.f, false},
        {"mouse motion y", [](Input& i) { i.addMouseDelta({30, -10}); }, "Mouse Y", -1.f, false},
        {"wheel", [](Input& i) { i.addScroll({0, 2}); }, "Mouse ScrollWheel", 0.2f, false},
        {"right mouse aims", [](Input& i) { i.setMouseButton(1, true); }, "Aim", 1.f, false},
        {"scripted axis wins", [](Input& i) { i.setKey("d", true); i.setAxis("Horizontal", -0.5f); }, "Horizontal",
         -0.5f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh Input for each row keeps keys held by one case out of the next.
        Input in;
        c.feed(in);
        EXPECT_NEAR(in.getAxis(c.name), c.axis, 1e-6f);
    }
    // Melee appears twice because either key alone must trigger it.
    const std::pair<const char*, const char*> buttons[] = {
        {"Sprint", "left shift"}, {"Melee", "f"}, {"Melee", "v"}, {"Weapon", "q"}, {"Perks", "e"}, {"Fire3", "g"}};
    for (auto [button, key] : buttons) {
        SCOPED_TRACE(button);
        Input in;
        EXPECT_FALSE(in.getButton(button));
        in.setKey(key, true);
        EXPECT_TRUE(in.getButton(button));
        EXPECT_TRUE(in.getButtonDown(button));
    }
    Input in;
    in.addMouseDelta({5, 5});
    in.endFrame();
    EXPECT_EQ(in.getAxis("Mouse X"), 0.f);  // motion is per frame
    EXPECT_EQ(in.getAxis("Unknown"), 0.f);
}

TEST(Input, TouchPhasesAcrossFrames) {
    Input in;
    in.setTouch(4, TouchPhase::Began, {100, 50});
    ASSERT_EQ(in.touchCount(), 1);
    EXPECT_EQ(in.touch(0).phase, TouchPhase::Began);
    EXPECT_EQ(in.touch(0).fingerId, 4);
    in.endFrame();
    // A touch with no new event since the last frame turns stationary by itself.
    EXPECT_EQ(in.touch(0).phase, TouchPhase::Stationary);
    in.setTouch(4, TouchPhase::Moved, {110, 60});
    EXPECT_EQ(in.touch(0).phase, TouchPhase::Moved);
    // The delta is the new position minus the previous one: (110, 60) - (100, 50).
    EXPECT_EQ(in.touch(0).deltaPosition, Vec2(10, 10));
    in.setTouch(7, TouchPhase::Began, {5, 5});
    in.endFrame();
    in.setTouch(4, TouchPhase::Ended, {110, 60});
    in.setTouch(7, TouchPhase::Canceled, {5, 5});
    EXPECT_EQ(in.touchCount(), 2);  // ended touches are visible for their last frame
    in.endFrame();
    EXPECT_EQ(in.touchCount(), 0);
    in.setTouch(9, TouchPhase::Ended, {1, 1});  // an end we never saw begin
    EXPECT_EQ(in.touchCount(), 0);
}

TEST(InputBindings, SettingsFileOverridesAndSkipsBadLines) {
    Input in;
    LogCapture log;
    // The return value counts applied lines: Sprint, Horizontal and Mouse X. The other six each
    // log one warning; 1e39 is among them because it overflows a float to infinity.
    int applied = in.bindings().parse(
        "# custom\n"
        "button Sprint = right shift, mouse 2\n"
        "axis Horizontal = l | j   # vim-ish\n"
        "axis Mouse X = mouse x * 0.5\n"
        "button Broken\n"
        "thing X = y\n"
        "axis Bad = mouse x * lots\n"
        // Scales that would turn the look axes NaN or infinite (found by the bindings fuzzer).
        "axis Mouse Y = mouse y * nan\n"
        "axis Mouse Y = mouse y * -inf\n"
        "axis Mouse Y = mouse y * 1e39\n",
        "test.cfg");
    EXPECT_EQ(applied, 3);
    EXPECT_EQ(log.count("Warning: test.cfg:"), 6);
    in.addMouseDelta({0, 1});
    EXPECT_TRUE(std::isfinite(in.getAxis("Mouse Y")));
    in.setKey("left shift", true);
    // A new line replaces the default binding instead of adding to it, so left shift no longer
    // sprints.
    EXPECT_FALSE(in.getButton("Sprint"));
    in.setMouseButton(2, true);
    EXPECT_TRUE(in.getButton("Sprint"));
    in.setKey("j", true);
    // The key after the bar is the negative side, so j gives -1.
    EXPECT_EQ(in.getAxis("Horizontal"), -1.f);
    in.addMouseDelta({4, 0});
    // 4 * 0.5 = 2. The earlier motion in this frame was purely vertical and adds nothing here.
    EXPECT_EQ(in.getAxis("Mouse X"), 2.f);
    EXPECT_TRUE(in.getButton("Fire1") == false);  // untouched bindings stay
    EXPECT_FALSE(in.bindings().loadFile("/nonexistent/bindings.cfg"));
}

TEST(Input, ScreenDefaultsAndRefusals) {
    Input in;
    EXPECT_EQ(in.screenWidth(), 1280);
    EXPECT_EQ(in.screenHeight(), 720);
    EXPECT_EQ(in.dpi(), 96.f);
    // The size is applied even though the DPI in the same call is refused.
    in.setScreen(1920, 1080, 0.f);  // 0 DPI is kept out
    EXPECT_EQ(in.screenWidth(), 1920);
    EXPECT_EQ(in.dpi(), 96.f);
}

}  // namespace
}  // namespace zs
