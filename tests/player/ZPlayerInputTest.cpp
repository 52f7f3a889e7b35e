// The survivor's input on one engine: the edge rules of the four questions, the desktop merge,
// the touch stick, look pad and zoom strip, the stick graphics and the switches.
#include "data/PrefKeys.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/ClipLibrary.h"
#include "engine/core/Log.h"
#include "engine/prefs/PrefStore.h"
#include "engine/render/Camera.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Object.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UISystem.h"
#include "player/ZPlayerInput.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <optional>
#include <utility>

namespace zs {
namespace {

// Drives ZPlayerInput with injected touches, keys and buttons and reads back its axes, button
// edges and finger trackers. Most tests share the InputRig fixture, whose touch() sets one phase
// and runs one frame so that the input gets to see it. Button names have to be read once before a
// write to them counts, which is why tests ask GetButton first. The density and graphics tests
// build their own engines, because they need preferences or a canvas in place before the survivor.
// Distances are written in inches and turned into pixels through the density.
constexpr float kDpi = 100.f;  // one inch is 100 pixels
constexpr int kWidth = 1000;
constexpr int kHeight = 600;
constexpr float kFrame = 1.f / 60.f;

// A survivor without a network view (so it is local) on a 1000 x 600 screen at 100 DPI.
class InputRig : public ::testing::Test {
protected:
    // The reference comes from engine, so engine must stay declared before scene.
    InputRig() : scene(engine.scenes().createScene("level")) {
        engine.input().setScreen(kWidth, kHeight, kDpi);
        survivor = &scene.createObject("Survivor");
        in = &survivor->addComponent<ZPlayerInput>();
        // Selects the on-screen controls and keeps the engine's keys and buttons out of the
        // answers. Desktop tests clear it or use a fresh component.
        in->isTouch = true;
    }

    void frame(int n = 1) { engine.runFrames(n, kFrame); }
    // Rounds up, so the pause is never shorter than asked: 0.2 s takes at least 12 frames. A pause
    // of 0 asks for none.
    void wait(float seconds) { frame(int(std::ceil(seconds / kFrame))); }
    void touch(int finger, TouchPhase phase, Vec2 p) {
        // Setting a phase does nothing by itself until a frame runs. Two phases set for one finger
        // without a frame between them would not both be seen, so every call costs 1/60 s.
        engine.input().setTouch(finger, phase, p);
        frame();
    }
    /// Down, a few frames, up.
    void tap(int finger, Vec2 p) {
        // A tap lasts four frames, about 0.07 s: one for the landing, two held and one for the
        // lift.
        touch(finger, TouchPhase::Began, p);
        frame(2);
        touch(finger, TouchPhase::Ended, p);
    }

    Engine engine;
    Scene& scene;
    Object* survivor = nullptr;
    ZPlayerInput* in = nullptr;
};

// ---- the four questions -------------------------------------------------------------------------

TEST_F(InputRig, ButtonEdgesAreReportedOnceAndOnlyWhileTheStateStillHolds) {
    struct Case {
        const char* what;
        std::vector<bool> writes;  // updateButton calls after the name is registered
        // The answers in the order they are asked: GetButtonDown twice, then GetButtonUp. The
        // order matters because asking uses up an edge.
        bool down, secondDown, up;
    };
    // In the second case the state is already false when GetButtonDown asks, so the press is not
    // reported, while GetButtonUp still reports the release once. In the last case the state never
    // changed, so there is no edge at all.
    const Case cases[] = {
        {"press", {true}, true, false, false},
        {"press and release before anyone asks", {true, false}, false, false, true},
        {"press held twice", {true, true}, true, false, false},
        {"release of a button never pressed", {false}, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh component per case, so no state or waiting edge carries over from the one
        // before.
        ZPlayerInput& z = scene.createObject("S").addComponent<ZPlayerInput>();
        z.isTouch = true;
        EXPECT_FALSE(z.GetButton("Fire1"));  // registers
        for (bool w : c.writes) z.updateButton("Fire1", w);
        EXPECT_EQ(z.GetButtonDown("Fire1"), c.down);
        EXPECT_EQ(z.GetButtonDown("Fire1"), c.secondDown);
        // Looks at the stored flag itself, because a false answer from GetButtonDown could also
        // mean that the state no longer holds.
        EXPECT_FALSE(z.buttonTrigDown.at("Fire1")) << "a waiting press is consumed by the question";
        EXPECT_EQ(z.GetButtonUp("Fire1"), c.up);
        EXPECT_FALSE(z.GetButtonUp("Fire1"));
    }
    // A release reported by GetButtonUp after a press was read.
    in->GetButton("Fire3");
    // GrenadeThrow writes the "Fire3" button, which the read above has registered.
    in->GrenadeThrow(true);
    EXPECT_TRUE(in->GetButtonDown("Fire3"));
    in->GrenadeThrow(false);
    EXPECT_TRUE(in->GetButtonUp("Fire3"));
    EXPECT_FALSE(in->GetButton("Fire3"));
}

TEST_F(InputRig, WritesBeforeTheFirstReadAreLostAndReadsRegister) {
    // PrimaryFire writes "Fire1" and MeleeKick writes "Melee". Neither name has been read yet, so
    // both writes are dropped.
    in->PrimaryFire(true);
    in->MeleeKick(true);
    EXPECT_TRUE(in->buttonsState.empty()) << "writing never registers a button";
    EXPECT_FALSE(in->GetButton("Fire1"));
    EXPECT_FALSE(in->GetButtonDown("Melee"));
    EXPECT_EQ(in->buttonsState.count("Fire1"), 1u);
    // Only GetButtonDown has asked about "Melee", yet the release map has an entry too: one
    // question registers the name for the others.
    EXPECT_EQ(in->buttonTrigUp.count("Melee"), 1u);
    in->MeleeKick(true);
    EXPECT_TRUE(in->GetButtonDown("Melee"));

    // Axes enter with 0 on the first read; writing an axis sets it whether read or not.
    EXPECT_EQ(in->GetAxis("Aim"), 0.f);
    EXPECT_EQ(in->axes.count("Aim"), 1u);
    // "Horizontal" has not been read before, so this shows the difference from buttons: the early
    // 0.5 is kept.
    in->updateAxis("Horizontal", 0.5f);
    EXPECT_EQ(in->GetAxis("Horizontal"), 0.5f);
}

TEST_F(InputRig, ADeadSurvivorReadsNoButtonsButAxesStillWork) {
    // Registers the name while the survivor is alive. Without an entry the writes below would be
    // lost and at() would throw.
    in->GetButton("Fire1");
    in->isDead = true;
    in->PrimaryFire(true);  // the auto-fire routine keeps pressing
    EXPECT_FALSE(in->GetButton("Fire1"));
    EXPECT_FALSE(in->GetButtonDown("Fire1"));
    EXPECT_TRUE(in->buttonTrigDown.at("Fire1")) << "the press stays waiting";
    in->PrimaryFire(false);
    EXPECT_FALSE(in->GetButtonUp("Fire1"));
    EXPECT_TRUE(in->buttonTrigUp.at("Fire1")) << "and so does the release";
    in->updateAxis("Mouse X", 2.f);
    EXPECT_EQ(in->GetAxis("Mouse X"), 2.f);
    // The engine's own buttons do not count either.
    in->isTouch = false;
    // With touch off, a living local player would have this button merged in, so the false answer
    // comes from being dead.
    engine.input().setButton("Fire1", true);
    EXPECT_FALSE(in->GetButton("Fire1"));
}

TEST_F(InputRig, DesktopInputMergesTheEngineInputOnlyForALocalHumanWithoutTouch) {
    struct Case {
        const char* what;
        bool local, ai, touchScreen;
        bool merged;
    };
    const Case cases[] = {
        {"desktop player", true, false, false, true},
        {"touch player", true, false, true, false},
        {"bot", true, true, false, false},
        {"replica", false, false, false, false},
    };
    Input& engineInput = engine.input();
    // Set once for the whole loop. No frame runs between the cases, so the button still counts as
    // having gone down this frame for each of them.
    engineInput.setKey("d", true);          // "Horizontal" +1
    engineInput.setButton("Weapon", true);  // went down this frame
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZPlayerInput& z = scene.createObject("S").addComponent<ZPlayerInput>();
        z.isLocal = c.local;
        z.isAI = c.ai;
        z.isTouch = c.touchScreen;
        z.GetAxis("Horizontal");
        z.updateAxis("Horizontal", 0.2f);
        // Merging adds the two sources: 0.2 written plus 1 from the key gives 1.2. Without merging
        // the written 0.2 stands alone.
        EXPECT_FLOAT_EQ(z.GetAxis("Horizontal"), c.merged ? 1.2f : 0.2f);
        EXPECT_EQ(z.GetButton("Weapon"), c.merged);
        EXPECT_EQ(z.GetButtonDown("Weapon"), c.merged) << "the engine's own went-down test";
        EXPECT_FALSE(z.GetButtonUp("Weapon"));
    }
    engineInput.setButton("Weapon", false);
    // Left at its defaults, a survivor without a network view is a local desktop player and sees
    // the engine's own release.
    ZPlayerInput& desk = scene.createObject("S").addComponent<ZPlayerInput>();
    EXPECT_TRUE(desk.GetButtonUp("Weapon"));
    // The virtual press still counts on its own.
    desk.updateButton("Weapon", true);
    // The engine's button is up by now, so a true answer can only come from the virtual press.
    EXPECT_TRUE(desk.GetButton("Weapon"));
    EXPECT_TRUE(desk.GetButtonDown("Weapon"));
}

TEST_F(InputRig, HeldWalkGivesTheMovementKeysTheSticksWalkingSpeed) {
    Input& engineInput = engine.input();
    ZPlayerInput& z = scene.createObject("S").addComponent<ZPlayerInput>();
    z.isLocal = true;
    engineInput.setKey("a", true);  // "Horizontal" -1
    engineInput.setKey("w", true);  // "Vertical" +1
    EXPECT_FLOAT_EQ(z.GetAxis("Horizontal"), -1.f);
    engineInput.setButton("Walk", true);
    // A held "Walk" scales the key's full -1 by 0.2, the same speed the touch stick gives in its
    // middle range.
    EXPECT_FLOAT_EQ(z.GetAxis("Horizontal"), -0.2f);
    EXPECT_FLOAT_EQ(z.GetAxis("Vertical"), 0.2f);
    // Only the movement keys walk; the look axes keep their scale.
    engineInput.addMouseDelta({30.f, 0.f});
    // Compared with the engine's own axis rather than a number, so the test does not depend on the
    // mouse scale. "Walk" is still held here.
    EXPECT_FLOAT_EQ(z.GetAxis("Mouse X"), engineInput.getAxis("Mouse X"));
}

TEST_F(InputRig, RelayedControlsApplyOnlyToRegisteredButtons) {
    ZPlayerInput& replica = scene.createObject("Replica").addComponent<ZPlayerInput>();
    replica.isLocal = false;
    replica.GetButton("Fire1");
    // The arguments stand for Weapon, Sprint, Fire1, Fire3 and Perks, in that order. Only "Fire1"
    // has been read so far, so only it takes the press.
    replica.RPC_updateControls(true, true, true, true, true);
    EXPECT_TRUE(replica.GetButtonDown("Fire1"));
    // Checks the map instead of calling GetButton, because asking would register the name and
    // spoil the next step.
    EXPECT_EQ(replica.buttonsState.count("Weapon"), 0u);
    EXPECT_EQ(replica.buttonsState.count("Sprint"), 0u);
    replica.GetButton("Weapon");
    replica.GetButton("Sprint");
    replica.GetButton("Fire3");
    // The third argument is now false, which releases the "Fire1" pressed by the first call while
    // the newly registered buttons go down.
    replica.RPC_updateControls(true, true, false, true, true);
    EXPECT_TRUE(replica.GetButtonDown("Weapon"));
    EXPECT_TRUE(replica.GetButtonDown("Fire3"));
    EXPECT_TRUE(replica.GetButtonUp("Fire1"));
    EXPECT_FALSE(replica.GetButton("Sprint")) << "the relayed sprint is carried, not applied";
}

// ---- touch --------------------------------------------------------------------------------------

TEST_F(InputRig, TheStickHasThreeSpeedsByHowFarTheFingerIsFromWhereItLanded) {
    struct Case {
        Vec2 inches;
        float horizontal, vertical;
    };
    // Each axis is judged by itself: 0.3 inch right with 0.6 inch down gives 0.2 and -1. The cases
    // place the first limit between 0.09 and 0.2 inch and the second between 0.3 and 0.5.
    const Case cases[] = {
        {{0.05f, 0.f}, 0.f, 0.f},   {{0.2f, 0.f}, 0.2f, 0.f},  {{0.5f, 0.f}, 1.f, 0.f},
        {{-0.2f, 0.f}, -0.2f, 0.f}, {{-0.5f, 0.f}, -1.f, 0.f}, {{0.f, 0.2f}, 0.f, 0.2f},
        {{0.3f, -0.6f}, 0.2f, -1.f}, {{0.f, 0.09f}, 0.f, 0.f},
    };
    const Vec2 landing(0.3f * kWidth, 300.f);
    // Registers "Sprint", so that the press written in the loop is not dropped.
    in->GetButton("Sprint");
    int finger = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.inches.x << ", " << c.inches.y << " inch");
        touch(finger, TouchPhase::Began, landing);
        // Moving in two steps: the offset counts from the landing point, not the last move.
        touch(finger, TouchPhase::Moved, landing + c.inches * kDpi * 0.5f);
        // For 0.5 inch the finger goes 25 pixels and then 25 more. Measured from the last move
        // that would be 0.25 inch and walking speed; measured from the landing point it is a run.
        touch(finger, TouchPhase::Moved, landing + c.inches * kDpi);
        EXPECT_FLOAT_EQ(in->GetAxis("Horizontal"), c.horizontal);
        EXPECT_FLOAT_EQ(in->GetAxis("Vertical"), c.vertical);
        frame();  // a stationary finger keeps its speed
        EXPECT_FLOAT_EQ(in->GetAxis("Horizontal"), c.horizontal);
        // Pressed again in every case, so the check after the lift shows the stick letting go of
        // it and not a button that was never down.
        in->updateButton("Sprint", true);
        touch(finger, TouchPhase::Ended, landing + c.inches * kDpi);
        EXPECT_EQ(in->GetAxis("Horizontal"), 0.f);
        EXPECT_EQ(in->GetAxis("Vertical"), 0.f);
        EXPECT_FALSE(in->GetButton("Sprint")) << "lifting the finger ends a sprint";
        EXPECT_EQ(in->tm.L.fID, -1);
        wait(0.6f);  // no double taps between cases
        ++finger;
    }
}

TEST_F(InputRig, AQuickFlickDownOnTheStickPressesWeaponUntilTheNextStickTouch) {
    struct Case {
        const char* what;
        float downInches;
        float heldSeconds;
        bool pressed;
    };
    // The cases bracket the rule from both sides: 0.3 inch is far enough and 0.15 is not, 0.2 s is
    // quick enough and 0.9 is not, and the direction must be down.
    const Case cases[] = {
        {"quick flick", 0.3f, 0.2f, true},
        {"too short", 0.15f, 0.2f, false},
        {"too slow", 0.3f, 0.9f, false},
        {"upwards", -0.3f, 0.2f, false},
    };
    const Vec2 landing(200.f, 400.f);
    int finger = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // On the first pass this also registers "Weapon"; without it the flick's press would be
        // lost. On later passes it confirms that the previous case left nothing held.
        EXPECT_FALSE(in->GetButton("Weapon"));
        touch(finger, TouchPhase::Began, landing);
        // Screen y grows upwards, so subtracting moves the finger down. The negative distance of
        // the last case moves it up.
        touch(finger, TouchPhase::Moved, landing - Vec2(0.f, c.downInches * kDpi));
        wait(c.heldSeconds);
        touch(finger, TouchPhase::Ended, landing - Vec2(0.f, c.downInches * kDpi));
        EXPECT_EQ(in->GetButtonDown("Weapon"), c.pressed);
        EXPECT_FALSE(in->GetButtonDown("Weapon")) << "reported once";
        EXPECT_EQ(in->GetButton("Weapon"), c.pressed) << "held after the finger left";
        wait(0.6f);
        EXPECT_EQ(in->GetButton("Weapon"), c.pressed);
        // The next stick touch releases it.
        touch(finger + 100, TouchPhase::Began, landing);
        EXPECT_FALSE(in->GetButton("Weapon"));
        // A release edge exists only where the flick had pressed the button; in the other cases
        // the new touch has nothing to let go of.
        EXPECT_EQ(in->GetButtonUp("Weapon"), c.pressed);
        // Lifted without having moved, so this touch is no flick and leaves the button up for the
        // next case.
        touch(finger + 100, TouchPhase::Ended, landing);
        wait(0.6f);
        ++finger;
    }
}

TEST_F(InputRig, DoubleTapsToggleTheSemiAutoRateAndAiming) {
    auto& clips = engine.setService(std::make_unique<ClipLibrary>());
    // Ten seconds of sound outlast the roughly three seconds of taps, so the one-shot sources are
    // still in the scene when they are counted at the end.
    clips.add(std::make_shared<AudioClip>("fire_rate_switch", std::vector<float>(44100 * 10, 0.1f), 44100));
    in->fireRateSwitchSound = "fire_rate_switch";
    Object& cam = scene.createObject("Main Camera");
    cam.setTag("MainCamera");
    cam.addComponent<Camera>();
    // Away from the origin, where the survivor stands, so a sound played at the wrong object shows
    // up in the position check.
    cam.transform().setPosition(Vec3(4, 5, 6));
    auto oneShots = [&] {
        std::vector<Vec3> at;
        // Finds the sounds by looking for live objects with an AudioSource; the test itself
        // creates none.
        for (const auto& o : scene.objects())
            if (!o->isDestroyed() && o->getComponent<AudioSource>()) at.push_back(o->transform().position());
        return at;
    };

    const Vec2 left(100.f, 300.f), right(900.f, 300.f);
    struct Step {
        Vec2 where;
        float pause;  // seconds after the previous tap ended
        // The values expected after this tap. They carry over from row to row, so the order of the
        // rows matters.
        float rate, aim;
    };
    // A second tap after 0.2 s counts as a double tap and one after 0.6 s starts afresh. On the
    // left the rate goes 0.3, 0.7 and back; on the right the same rhythm turns aiming on and off.
    const Step steps[] = {
        {left, 0.f, 0.3f, 0.f},     // the first tap of a level is not a double tap
        {left, 0.2f, 0.7f, 0.f},    // double tap
        {left, 0.6f, 0.7f, 0.f},    // too late
        {left, 0.2f, 0.3f, 0.f},    // and back
        {right, 0.6f, 0.3f, 0.f},
        {right, 0.2f, 0.3f, 1.f},   // aiming on
        {right, 0.6f, 0.3f, 1.f},
        {right, 0.2f, 0.3f, 0.f},   // aiming off
    };
    int finger = 0;
    for (const Step& s : steps) {
        wait(s.pause);
        // A new finger number for each tap: a pair is recognised by its zone and timing, not by
        // the finger. The increment also makes the messages count taps from 1.
        tap(finger++, s.where);
        EXPECT_FLOAT_EQ(in->semiAutoRate, s.rate) << "tap " << finger;
        EXPECT_FLOAT_EQ(in->GetAxis("Aim"), s.aim) << "tap " << finger;
    }
    std::vector<Vec3> played = oneShots();
    ASSERT_EQ(played.size(), 2u) << "one sound per rate switch";
    EXPECT_EQ(played[0], Vec3(4, 5, 6)) << "played where the main camera is";
}

TEST_F(InputRig, TheLookPadCarriesEachFramesMotionAndIgnoresTheTopStrip) {
    const Vec2 pad(800.f, 300.f);
    touch(1, TouchPhase::Began, pad);
    touch(1, TouchPhase::Moved, pad + Vec2(10.f, -4.f));
    // The look axis gives 50 per inch of motion, so 10 pixels at 100 DPI give 5 and -4 pixels give
    // -2.
    EXPECT_FLOAT_EQ(in->GetAxis("Mouse X"), 10.f * 50.f / kDpi);
    EXPECT_FLOAT_EQ(in->GetAxis("Mouse Y"), -4.f * 50.f / kDpi);
    touch(1, TouchPhase::Moved, pad + Vec2(12.f, -4.f));
    // The finger is 12 pixels from its landing point but moved 2 since the last frame, so the axis
    // reads 1, not 6.
    EXPECT_FLOAT_EQ(in->GetAxis("Mouse X"), 2.f * 50.f / kDpi);
    EXPECT_FLOAT_EQ(in->GetAxis("Mouse Y"), 0.f);
    frame();  // stationary: no motion this frame
    EXPECT_FLOAT_EQ(in->GetAxis("Mouse X"), 0.f);
    touch(1, TouchPhase::Moved, pad + Vec2(20.f, 0.f));
    touch(1, TouchPhase::Ended, pad + Vec2(20.f, 0.f));
    // The lift clears the axis, so the last motion does not keep turning the view.
    EXPECT_EQ(in->GetAxis("Mouse X"), 0.f);
    EXPECT_EQ(in->tm.R.fID, -1);

    // Within 0.4 inch of the top the pad takes no touch (the HUD's buttons live there).
    touch(2, TouchPhase::Began, Vec2(800.f, kHeight - 0.3f * kDpi));
    EXPECT_EQ(in->tm.R.fID, -1);
    touch(2, TouchPhase::Moved, Vec2(820.f, kHeight - 0.3f * kDpi));
    EXPECT_EQ(in->GetAxis("Mouse X"), 0.f);
    touch(2, TouchPhase::Ended, Vec2(820.f, kHeight - 0.3f * kDpi));
    // On this screen the strip begins at y = 560. The finger before landed at 570 and was ignored;
    // this one lands at 550 and is taken.
    touch(3, TouchPhase::Began, Vec2(800.f, kHeight - 0.5f * kDpi));
    EXPECT_EQ(in->tm.R.fID, 3);
}

TEST_F(InputRig, ATouchGoesToTheZoneItLandsInWithTheMiddleIncludingItsEdges) {
    enum Zone { kStick, kZoom, kPad, kNone };
    struct Case {
        Vec2 at;
        Zone zone;
    };
    // The highest row that still belongs to the pad, 560 here. The row above it belongs to nobody
    // on the right, while the middle zone reaches up to the screen's edge.
    const float top = kHeight - 0.4f * kDpi;
    const Case cases[] = {
        {{0.f, 300.f}, kStick},   {{399.f, 300.f}, kStick}, {{400.f, 300.f}, kZoom},
        {{600.f, 300.f}, kZoom},  {{601.f, 300.f}, kPad},   {{999.f, top}, kPad},
        {{999.f, top + 1.f}, kNone}, {{500.f, kHeight - 1.f}, kZoom},
    };
    int finger = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.at.x << ", " << c.at.y);
        touch(finger, TouchPhase::Began, c.at);
        // Comparing two truth values checks both directions: the tracker has the finger exactly
        // when the case says so, and a touch taken by two zones fails.
        EXPECT_EQ(in->tm.L.fID == finger, c.zone == kStick);
        EXPECT_EQ(in->tm.C.fID == finger, c.zone == kZoom);
        EXPECT_EQ(in->tm.R.fID == finger, c.zone == kPad);
        touch(finger, TouchPhase::Ended, c.at);
        wait(0.6f);
        ++finger;
    }
}

TEST_F(InputRig, ANewFingerInAZoneTakesItsTrackerOver) {
    touch(1, TouchPhase::Began, Vec2(100.f, 300.f));
    touch(2, TouchPhase::Began, Vec2(300.f, 300.f));
    EXPECT_EQ(in->tm.L.fID, 2);
    // This finger is now 100 pixels from where it landed, enough for a full run if the stick still
    // listened to it.
    touch(1, TouchPhase::Moved, Vec2(200.f, 300.f));
    EXPECT_EQ(in->GetAxis("Horizontal"), 0.f) << "the first finger's moves are ignored";
    touch(1, TouchPhase::Ended, Vec2(200.f, 300.f));
    EXPECT_EQ(in->tm.L.fID, 2) << "and so is its end";
    // Finger 2 landed at 300, so 360 is 0.6 inch away and gives a full run. The offset counts from
    // its own landing point, not the first finger's.
    touch(2, TouchPhase::Moved, Vec2(360.f, 300.f));
    EXPECT_FLOAT_EQ(in->GetAxis("Horizontal"), 1.f);
}

TEST_F(InputRig, TheZoomStripWorksOnlyWhileTheStickIsHeldAndAwayFromTheEdges) {
    struct Case {
        const char* what;
        bool stickHeld;
        float fromY, toY;
        float scroll;
    };
    // 50 pixels on this screen. The two edge cases end one pixel inside that margin, at 49 and
    // 551, after moves that would otherwise scroll a lot.
    const float edge = 0.5f * kDpi;
    const Case cases[] = {
        {"stick held", true, 300.f, 310.f, 10.f * 50.f / kDpi},
        {"stick free", false, 300.f, 310.f, 0.f},
        {"near the bottom", true, 300.f, edge - 1.f, 0.f},
        {"near the top", true, 300.f, kHeight - edge + 1.f, 0.f},
        {"downwards", true, 300.f, 280.f, -20.f * 50.f / kDpi},
    };
    // Starts above 1, which is the finger that holds the stick.
    int finger = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The stick finger does not move: holding it is enough to enable the zoom, even at speed
        // 0.
        if (c.stickHeld) touch(1, TouchPhase::Began, Vec2(100.f, 300.f));
        touch(finger, TouchPhase::Began, Vec2(500.f, c.fromY));
        touch(finger, TouchPhase::Moved, Vec2(500.f, c.toY));
        EXPECT_FLOAT_EQ(in->GetAxis("Mouse ScrollWheel"), c.scroll);
        touch(finger, TouchPhase::Ended, Vec2(500.f, c.toY));
        EXPECT_EQ(in->GetAxis("Mouse ScrollWheel"), 0.f);
        if (c.stickHeld) touch(1, TouchPhase::Ended, Vec2(100.f, 300.f));
        wait(0.6f);
        ++finger;
    }
    // Each move zooms by its own motion, not by the distance from where the finger landed.
    touch(1, TouchPhase::Began, Vec2(100.f, 300.f));
    touch(finger, TouchPhase::Began, Vec2(500.f, 300.f));
    touch(finger, TouchPhase::Moved, Vec2(500.f, 310.f));
    touch(finger, TouchPhase::Moved, Vec2(500.f, 314.f));
    // The second move covers 4 pixels and gives 2. The full distance of 14 pixels from the landing
    // point would give 7.
    EXPECT_FLOAT_EQ(in->GetAxis("Mouse ScrollWheel"), 4.f * 50.f / kDpi);
}

TEST_F(InputRig, SwitchedOffStickAndPadDropTheirFingerAndIgnoreTouches) {
    in->GetButton("Sprint");
    touch(1, TouchPhase::Began, Vec2(100.f, 300.f));
    touch(1, TouchPhase::Moved, Vec2(160.f, 300.f));
    touch(2, TouchPhase::Began, Vec2(800.f, 300.f));
    touch(2, TouchPhase::Moved, Vec2(810.f, 300.f));
    // Pressed by hand, so that the check below can show the switched-off stick releasing a sprint.
    in->updateButton("Sprint", true);
    ASSERT_FLOAT_EQ(in->GetAxis("Horizontal"), 1.f);
    ASSERT_GT(in->GetAxis("Mouse X"), 0.f);

    // No frame runs between the two switches and the checks, so dropping the finger and clearing
    // the axes must happen within the calls themselves.
    in->BypassLeftTP(true);
    in->BypassRightTP(true);
    EXPECT_EQ(in->GetAxis("Horizontal"), 0.f);
    EXPECT_EQ(in->GetAxis("Mouse X"), 0.f);
    EXPECT_FALSE(in->GetButton("Sprint"));
    EXPECT_EQ(in->tm.L.fID, -1);
    EXPECT_EQ(in->tm.R.fID, -1);
    // Finger 1 is still on the screen. Neither its moves nor new landings may bring a switched-off
    // tracker back.
    touch(1, TouchPhase::Moved, Vec2(200.f, 300.f));
    touch(3, TouchPhase::Began, Vec2(150.f, 300.f));
    touch(4, TouchPhase::Began, Vec2(850.f, 300.f));
    EXPECT_EQ(in->tm.L.fID, -1);
    EXPECT_EQ(in->tm.R.fID, -1);
    EXPECT_EQ(in->GetAxis("Horizontal"), 0.f);

    in->BypassLeftTP(false);
    in->BypassRightTP(false);
    // The older fingers are still down but stay forgotten; after switching back on, control starts
    // with a new landing.
    touch(5, TouchPhase::Began, Vec2(150.f, 300.f));
    touch(6, TouchPhase::Began, Vec2(850.f, 300.f));
    EXPECT_EQ(in->tm.L.fID, 5);
    EXPECT_EQ(in->tm.R.fID, 6);
}

TEST_F(InputRig, BotsAndReplicasIgnoreTheScreen) {
    for (bool bot : {true, false}) {
        ZPlayerInput& z = scene.createObject("S").addComponent<ZPlayerInput>();
        if (bot) z.isAI = true;
        else z.isLocal = false;
        // A value the touch must not replace. The 1 inch move below would give 1 on a local touch
        // player, so an unchanged 0.2 shows that the screen was ignored.
        z.updateAxis("Horizontal", 0.2f);  // the bot logic steers
        touch(bot ? 1 : 2, TouchPhase::Began, Vec2(100.f, 300.f));
        touch(bot ? 1 : 2, TouchPhase::Moved, Vec2(200.f, 300.f));
        EXPECT_EQ(z.tm.L.fID, -1);
        EXPECT_FLOAT_EQ(z.GetAxis("Horizontal"), 0.2f);
        touch(bot ? 1 : 2, TouchPhase::Ended, Vec2(200.f, 300.f));
    }
}

// ---- screen density -----------------------------------------------------------------------------

TEST(ZPlayerInputDensity, TheStoredGainScalesTheDensityAndADamagedOneFallsBackToTheScreens) {
    struct Case {
        // An empty value means nothing was stored, which is a normal start and logs no error,
        // unlike a stored value that cannot be used.
        std::optional<float> gain;
        float dpi;
        bool error;
    };
    const float inf = std::numeric_limits<float>::infinity();
    // A gain of 0.5 turns 100 DPI into 50. Zero, negative, NaN and infinite gains are refused, and
    // the screen's own 100 is kept with an error in the log.
    const Case cases[] = {
        {std::nullopt, kDpi, false}, {0.5f, 0.5f * kDpi, false}, {0.75f, 0.75f * kDpi, false},
        {0.f, kDpi, true},           {-1.f, kDpi, true},         {std::numeric_limits<float>::quiet_NaN(), kDpi, true},
        {inf, kDpi, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gain ? std::to_string(*c.gain) : "missing");
        Engine engine;
        engine.input().setScreen(kWidth, kHeight, kDpi);
        // Never saved: the store only has to hold the value in memory.
        auto& prefs = engine.setService(std::make_unique<PrefStore>(std::filesystem::temp_directory_path() /
                                                                   "zs-input-density-never-written"));
        // Written before the survivor is created, because the density is checked straight after
        // creation with no frame in between.
        if (c.gain) keys::resolGain.write(prefs, *c.gain);
        Scene& scene = engine.scenes().createScene("level");
        // Has to be listening before the component is added, since that is when the error is
        // expected.
        LogCapture log;
        ZPlayerInput& in = scene.createObject("Survivor").addComponent<ZPlayerInput>();
        in.isTouch = true;
        EXPECT_FLOAT_EQ(in.screenDpi, c.dpi);
        EXPECT_EQ(log.contains("gives no usable screen density"), c.error);
        // The stick keeps its three speeds: a 0.05 inch move stands, 0.5 inch runs.
        for (auto [inches, speed] : {std::pair{0.05f, 0.f}, std::pair{0.5f, 1.f}}) {
            const Vec2 landing(300.f, 300.f);
            engine.input().setTouch(1, TouchPhase::Began, landing);
            engine.runFrame(kFrame);
            // Scaled by the density in use, not the screen's. With a gain of 0.5, half an inch is
            // 25 pixels and must run, although at 100 DPI the same move would only walk.
            engine.input().setTouch(1, TouchPhase::Moved, landing + Vec2(inches * c.dpi, 0.f));
            engine.runFrame(kFrame);
            EXPECT_FLOAT_EQ(in.GetAxis("Horizontal"), speed) << inches << " inch";
            engine.input().setTouch(1, TouchPhase::Ended, landing);
            // One second without a touch, so the next landing does not make a double tap with this
            // one.
            engine.runFrames(60, kFrame);
        }
    }
}

// ---- stick graphics -------------------------------------------------------------------------------

TEST(ZPlayerInputGraphics, TheStickBaseFollowsTheTouchAndReturnsAndTheKnobRecentres) {
    Engine engine;
    engine.input().setScreen(kWidth, kHeight, kDpi);
    Scene& scene = engine.scenes().createScene("level");
    // Two pixels per canvas unit, so a mix-up of units and pixels shows.
    Object& canvasObject = scene.createObject("Canvas");
    canvasObject.addComponent<Canvas>().scaling.scaleFactor = 2.f;
    auto widget = [&](const char* name, Object& parent, Vec2 anchor, Vec2 pos) -> Object& {
        Object& o = scene.createObject(name, &parent.transform());
        auto& rt = o.addComponent<RectTransform>();
        // Both anchors share one point, so the widget does not stretch with its parent and
        // sizeDelta is its whole size: 60 units, or 120 pixels.
        rt.anchorMin = rt.anchorMax = anchor;
        rt.anchoredPosition = pos;
        rt.sizeDelta = {60.f, 60.f};
        return o;
    };
    Object& back = widget("leftTP_back", canvasObject, {0.f, 0.f}, {60.f, 60.f});
    // A child of the base, anchored at its middle, so the knob moves along whenever the base does.
    Object& thumb = widget("leftTP_thumb", back, {0.5f, 0.5f}, {0.f, 0.f});
    Object& survivor = scene.createObject("Survivor");
    ZPlayerInput& in = survivor.addComponent<ZPlayerInput>();
    in.isTouch = true;
    in.leftTP_back = back.handle();
    in.leftTP_thumb = thumb.handle();
    // The pad's graphics are missing: the pad works without them.
    auto centre = [&](Object& o) {
        // The layout is brought up to date first, so the centre reflects a position changed since
        // the last frame.
        scene.system<UISystem>().updateLayout();
        return o.getComponent<RectTransform>()->screenRect().center();
    };
    auto step = [&](int finger, TouchPhase phase, Vec2 p) {
        engine.input().setTouch(finger, phase, p);
        engine.runFrame(kFrame);
    };
    const Vec2 rest = centre(back);
    // 60 units from the corner at two pixels per unit. Fixing the number here keeps the later
    // comparisons with rest meaningful.
    ASSERT_EQ(rest, Vec2(120.f, 120.f));

    step(1, TouchPhase::Began, {300.f, 250.f});
    EXPECT_EQ(centre(back), Vec2(300.f, 250.f));
    // The rest place is kept in screen pixels, 120 and not 60, and is recorded when the finger
    // lands, before the base moves to it.
    EXPECT_EQ(in.leftTP_defpos, Vec3(120.f, 120.f, 0.f));
    step(1, TouchPhase::Moved, {330.f, 240.f});
    // The knob goes to the finger while the base stays at the landing point, although the knob is
    // the base's child.
    EXPECT_EQ(centre(thumb), Vec2(330.f, 240.f));
    EXPECT_EQ(centre(back), Vec2(300.f, 250.f));
    // A second finger takes the stick over; the rest place stays where the base rests.
    step(2, TouchPhase::Began, {200.f, 200.f});
    EXPECT_EQ(centre(back), Vec2(200.f, 200.f));
    step(2, TouchPhase::Ended, {200.f, 200.f});
    // Had the second landing recorded the base's place at that time, it would return to 300, 250
    // instead of 120, 120.
    EXPECT_EQ(centre(back), rest);
    EXPECT_EQ(centre(thumb), rest);

    step(3, TouchPhase::Began, {800.f, 300.f});
    step(3, TouchPhase::Moved, {810.f, 300.f});
    EXPECT_GT(in.GetAxis("Mouse X"), 0.f);
    step(3, TouchPhase::Ended, {810.f, 300.f});
    // The switch, too, must cope with the pad's graphics handles never having been set.
    in.BypassRightTP(true);

    // Switching the stick off under a finger puts the graphics back.
    step(4, TouchPhase::Began, {300.f, 300.f});
    step(4, TouchPhase::Moved, {340.f, 300.f});
    in.BypassLeftTP(true);
    // Read without running another frame, so the switch itself has to move the base and the knob
    // back.
    EXPECT_EQ(centre(back), rest);
    EXPECT_EQ(centre(thumb), rest);
}

}  // namespace
}  // namespace zs
