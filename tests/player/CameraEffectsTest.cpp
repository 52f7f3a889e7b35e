// Camera effects (fly-out, orbit camera), the hand IK blend and the state behaviours.
#include "tests/player/SurvivorRig.h"

#include "perks/PerksProcessor.h"
#include "player/CameraSFXProcessor.h"
#include "player/PlayerAnimIK.h"
#include "player/animatorFireEnd.h"
#include "player/resetState.h"

#include <gtest/gtest.h>

namespace zs {
namespace {

using test::SurvivorRig;

// Adds an anchor 1.5 above the body and a CameraSFXProcessor on the root. A camDirection of (-1,
// 0, 1) with a distance of 30 puts the goal of the fly-out at the anchor plus 30 back and 30 up,
// which the tests below recompute as "out".
struct EffectsRig : SurvivorRig {
    explicit EffectsRig(test::RigOptions o = {}) : SurvivorRig(o) {
        anchor = &scene.createObject("Anchor", &body->transform());
        anchor->transform().setLocalPosition({0.f, 1.5f, 0.f});
        sfx = &root->addComponent<CameraSFXProcessor>();
        sfx->cameraAnchor = anchor->handle();
        sfx->camDirection = {-1.f, 0.f, 1.f};  // back and up
        sfx->camDistance = 30.f;
    }
    // The key is down for exactly one frame. The release is set after that frame, so the processor
    // meets it in the next one the test runs.
    void press(const char* key) {
        engine.input().setKey(key, true);
        frames(1);
        engine.input().setKey(key, false);
    }
    Object* anchor = nullptr;
    CameraSFXProcessor* sfx = nullptr;
};

TEST(CameraEffects, SecondFlyOutWaitsForTheFirstToReturn) {
    EffectsRig rig;
    PerksProcessor::shared(rig.engine).redeemerPos = {0.f, 0.f, 40.f};
    auto& shared = CameraSFXProcessor::shared(rig.engine);
    rig.frames(2);
    shared.sfxTrig = true;
    rig.frames(1);
    EXPECT_FALSE(shared.sfxTrig);
    EXPECT_TRUE(rig.sfx->sfxInProcess);
    EXPECT_TRUE(rig.pm->sfxInProgress);
    // The first fly-out is still running, so this request has to stay pending. The flag falling
    // back to false is what tells the loop below that the second fly-out has begun.
    shared.sfxTrig = true;  // the next bomb
    const Vec3 out = rig.anchor->transform().position() + 30.f * kVec3Back + 30.f * kVec3Up;
    float closest = 1e9f;
    int frames = 0;
    float lastDistance = 0.f;
    // The distances are taken before the frame runs, so after the loop lastDistance holds where
    // the camera stood just before the second request was taken. The cap of 2000 turns a fly-out
    // that does not end into a failed assertion instead of a hang.
    while (shared.sfxTrig && frames < 2000) {
        lastDistance = Distance(rig.cam->transform().position(), rig.anchor->transform().position());
        closest = std::min(closest, Distance(rig.cam->transform().position(), out));
        rig.frames(1);
        ++frames;
    }
    ASSERT_LT(frames, 2000);
    EXPECT_LE(closest, 2.f) << "flew out to the anchor's offset";
    // At 60 frames per second 180 frames are the three seconds of holding; the flights out and
    // back come on top.
    EXPECT_GT(frames, 180) << "three seconds over the bomb";
    EXPECT_LE(lastDistance, 0.2f) << "the first one had returned the camera";
    EXPECT_TRUE(rig.sfx->sfxInProcess) << "the waiting one runs now";
    EXPECT_TRUE(rig.pm->sfxInProgress);
}

TEST(CameraEffects, FlyOutFollowsTheBombPointWhileItMoves) {
    EffectsRig rig;
    auto& bomb = PerksProcessor::shared(rig.engine).redeemerPos;
    bomb = {0.f, 0.f, 40.f};
    rig.frames(2);
    CameraSFXProcessor::shared(rig.engine).sfxTrig = true;
    // Two frames are enough for the fly-out to take the trigger, so the point moves under a flight
    // that is already going.
    rig.frames(2);
    // Another survivor's airstrike on this peer moves the point while the camera flies out.
    bomb = {0.f, 0.f, -40.f};
    const Vec3 out = rig.anchor->transform().position() + 30.f * kVec3Back + 30.f * kVec3Up;
    int frames = 0;
    while (Distance(rig.cam->transform().position(), out) > 2.f && frames++ < 500) rig.frames(1);
    ASSERT_LT(frames, 500);
    rig.frames(5);  // holding over the bomb
    const Vec3 cam = rig.cam->transform().position();
    // With the survivor at the origin the camera hangs near (0, 31.5, -30). Looking at the new
    // point gives a dot product near 1, while still looking at the old point, 40 ahead, would give
    // roughly 0.1.
    EXPECT_GT(Dot(rig.cam->transform().forward(), Normalized(bomb - cam)), 0.95f);
}

TEST(CameraEffects, ReplicasAndBotsLeaveTheTriggerAndKeysAlone) {
    for (bool replica : {true, false}) {
        test::RigOptions o;
        o.replica = replica;
        // The first pass is a replica that is no bot, the second a bot that is no replica, so
        // either property alone must be enough to ignore the input.
        o.bot = !replica;
        EffectsRig rig(o);
        rig.frames(2);
        CameraSFXProcessor::shared(rig.engine).sfxTrig = true;
        rig.press("f9");
        EXPECT_TRUE(CameraSFXProcessor::shared(rig.engine).sfxTrig) << "kept for the local player";
        EXPECT_FALSE(rig.sfx->sfxInProcess);
        EXPECT_FALSE(rig.sfx->cameraGodMode);
    }
}

TEST(CameraEffects, OrbitCameraTwiceGivesTheCameraBack) {
    EffectsRig rig;
    rig.frames(2);
    const Vec3 rigPlace = rig.cam->transform().position();
    rig.press("f9");
    EXPECT_TRUE(rig.sfx->cameraGodMode);
    EXPECT_TRUE(rig.pm->sfxInProgress);
    rig.frames(30);
    EXPECT_GT(Distance(rig.cam->transform().position(), rigPlace), 1.f);
    rig.press("f9");
    EXPECT_FALSE(rig.pm->sfxInProgress);
    // The flag drops within the frame of the key press; the camera's place is compared one frame
    // later, against the place noted before the orbit began.
    rig.frames(1);
    EXPECT_NEAR(Distance(rig.cam->transform().position(), rigPlace), 0.f, 1e-4f);
}

TEST(CameraEffects, CinematicHoldsTheCameraUntilItsAnimatorStops) {
    EffectsRig rig;
    auto clip = std::make_shared<AnimatorController>();
    clip->floatParam("location").triggerParam("playTrig");
    clip->layers.resize(1);
    AnimatorState play{"Fly"};
    play.behaviours.push_back(std::make_shared<animatorFireEnd>());
    clip->layers[0].states = {play};
    Animator& camAnim = rig.cam->object().addComponent<Animator>();
    camAnim.setRuntimeAnimatorController(clip);
    // The animator and its controller are added before the first frame, so the processor's
    // start-up finds them and can switch the animator off.
    rig.frames(1);
    EXPECT_FALSE(camAnim.enabled()) << "switched off at start";
    rig.press("f5");
    EXPECT_TRUE(rig.sfx->cinematicControl);
    EXPECT_TRUE(camAnim.enabled());
    CameraSFXProcessor::shared(rig.engine).sfxTrig = true;
    rig.frames(30);
    EXPECT_TRUE(CameraSFXProcessor::shared(rig.engine).sfxTrig) << "blocked by the cinematic";
    // The key press ran one frame and the wait 30, so these 40 bring the total to 71, past the 60
    // frames of a one-second state. Two more frames then let the processor notice the stopped
    // animator, drop cinematicControl and take the trigger that was waiting.
    rig.frames(40);  // the one-second state ends and switches its animator off
    EXPECT_FALSE(camAnim.enabled());
    rig.frames(2);
    EXPECT_FALSE(rig.sfx->cinematicControl);
    EXPECT_FALSE(CameraSFXProcessor::shared(rig.engine).sfxTrig);
}

TEST(HandIK, LeftHandEasesOntoTheGripAndLetsGoAtOnce) {
    SurvivorRig rig;
    rig.body->addComponent<PlayerAnimIK>();
    Object& grip = rig.scene.createObject("Grip", &rig.body->transform());
    grip.transform().setLocalPosition({0.2f, 1.2f, 0.5f});
    rig.frames(1);
    // No grip: the hand follows its animation.
    rig.frames(5);
    EXPECT_EQ(rig.pm->blendIK, 0.f);
    EXPECT_EQ(rig.anim->getIKPositionWeight(AvatarIKGoal::LeftHand), 0.f);

    rig.pm->LHandIK_Weapon = grip.handle();
    rig.frames(1);
    // The blend closes 5 * dt of the gap to 1 per frame. At 1/60 s that is 0.0833 after one frame
    // and 0.0833 + 0.9167 * 0.0833 = 0.1597 after two.
    EXPECT_NEAR(rig.pm->blendIK, 5.f / 60.f, 1e-4f);
    rig.frames(1);
    EXPECT_NEAR(rig.pm->blendIK, 5.f / 60.f + (1.f - 5.f / 60.f) * 5.f / 60.f, 1e-4f);
    rig.frames(120);
    EXPECT_GT(rig.pm->blendIK, 0.99f);
    EXPECT_EQ(rig.anim->getIKPositionWeight(AvatarIKGoal::LeftHand), rig.pm->blendIK);
    EXPECT_EQ(rig.anim->getIKPosition(AvatarIKGoal::LeftHand), grip.transform().position());

    // A reload on layer 3 or a busy controller drops it to 0 at once.
    rig.anim->play("Rifle_Reload_2", 3);
    rig.frames(1);
    EXPECT_EQ(rig.pm->blendIK, 0.f);
    rig.anim->play("Empty", 3);
    rig.frames(10);
    EXPECT_GT(rig.pm->blendIK, 0.f);
    rig.pm->isBusy = true;
    rig.frames(1);
    EXPECT_EQ(rig.pm->blendIK, 0.f);
    EXPECT_EQ(rig.anim->getIKPositionWeight(AvatarIKGoal::LeftHand), 0.f);
}

TEST(StateBehaviours, ResetStateClearsHitFlagOnExit) {
    Engine engine;
    Scene& scene = engine.scenes().createScene("s");
    Object& o = scene.createObject("Zombie");
    auto c = std::make_shared<AnimatorController>();
    c->boolParam("hitFlag").triggerParam("go");
    c->layers.resize(1);
    AnimatorState hit{"Hit"};
    hit.behaviours.push_back(std::make_shared<resetState>());
    AnimatorTransition out;
    out.destination = "Idle";
    out.conditions = {{ConditionMode::If, "go", 0.f}};
    // With no blend time the animator leaves "Hit" as soon as the trigger is taken, so three
    // frames are plenty for the exit callback to run.
    out.duration = 0.f;
    hit.transitions = {out};
    c->layers[0].states = {hit, AnimatorState{"Idle"}};
    Animator& a = o.addComponent<Animator>();
    a.setRuntimeAnimatorController(c);
    a.setBool("hitFlag", true);
    engine.runFrames(3);
    // The flag has to survive while "Hit" is playing; otherwise the last check could not tell a
    // reset on exit from one on entry.
    EXPECT_TRUE(a.getBool("hitFlag"));
    a.setTrigger("go");
    engine.runFrames(3);
    EXPECT_TRUE(a.isName(0, "Idle"));
    EXPECT_FALSE(a.getBool("hitFlag"));
}

}  // namespace
}  // namespace zs
