/*
 * Drives an Animator through whole engine frames on a small bone chain and checks what reaches the
 * transforms, the root motion receiver, the state behaviours and the IK callbacks. A test fills in
 * the shared controller, then calls animator() to put the component on the body, then runs frames
 * of 1/60 s and reads the result. The clips hold one fixed spine angle, so that angle tells which
 * state is posing the skeleton. Most effects show only after the next frame has run, which is why
 * nearly every change is followed by runFrames.
 */
#include "engine/anim/AnimationSystem.h"
#include "engine/anim/Animator.h"
#include "engine/anim/RootMotionReceiver.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"

#include <gtest/gtest.h>

#include <memory>

namespace zs {
namespace {

// The spine curve ignores its time argument, so the pose is the same at any playhead position and
// a test needs no exact timing to check it. The walk velocity is in units per second, in the
// character's own space.
std::shared_ptr<AnimationClip> clip(float length, Vec3 walk, float spineDegrees, bool loop = true) {
    auto c = std::make_shared<AnimationClip>();
    c->length = length;
    c->loop = loop;
    c->rootVelocity = walk;
    c->channel("Spine", [spineDegrees](float) { return BoneOffset{Euler(spineDegrees, 0.f, 0.f), kVec3Zero}; });
    return c;
}

// The clip may be null: the IK test builds states that way for layers that need a state but no
// motion.
AnimatorState state(const char* name, std::shared_ptr<AnimationClip> c) {
    AnimatorState s;
    s.name = name;
    s.clip = std::move(c);
    return s;
}

// Records the IK pass and puts the left hand on a goal while `reach` is set.
struct HandIkProbe : Component {
    // Grows over the whole run and is not cleared between frames, so an exact comparison only
    // works after the first frame.
    std::vector<int> layers;
    bool reach = true;
    // Within the arm's reach in the IK test: the shoulder rests at (0.2, 1.5, 0), about 0.47 from
    // here, and the two arm bones together are about 0.54 long.
    Vec3 goal{0.3f, 1.2f, 0.35f};
    void onAnimatorIK(int layer) override {
        layers.push_back(layer);
        // The layer is recorded before this check, so calls are counted even when no goal is set.
        // Only layer 0 sets the goal, although layer 1 gets the callback too.
        if (!reach || layer != 0) return;
        auto* a = getComponent<Animator>();
        a->setIKPositionWeight(AvatarIKGoal::LeftHand, 1.f);
        a->setIKPosition(AvatarIKGoal::LeftHand, goal);
    }
};

// Sums the displacements handed over frame by frame and drops the rotation, so a test can compare
// the distance walked with the clip's velocity.
struct MotionSink : Component, RootMotionReceiver {
    Vec3 total = kVec3Zero;
    void applyRootMotion(const Vec3& d, const Quat&) override { total += d; }
};

// Stops the animator near the end of its state, as a fire-once cinematic does.
struct StopAtEnd : StateBehaviour {
    void onStateUpdate(Animator& a, const AnimatorStateInfo& s, int) override {
        // For a 1 s clip stepped at 1/60 s, one frame adds about 0.0167 of normalized time, less
        // than the 0.02 between this limit and the end, so some frame lands here before the clip
        // is over.
        if (s.normalizedTime > 0.98f) {
            a.setSpeed(0.f);
            a.setEnabled(false);
        }
    }
};

// Clears "hitFlag" when its state is left; counts exits.
struct ResetOnExit : StateBehaviour {
    // The test keeps its own pointer to the behaviour it puts in the controller and reads the
    // count through it.
    int exits = 0;
    void onStateExit(Animator& a, const AnimatorStateInfo&, int) override {
        ++exits;
        a.setBool("hitFlag", false);
    }
};

// A character: Hips > Spine > LeftUpperArm > LeftLowerArm > LeftHand, and an IK target child
// that no clip animates.
struct AnimatorScene : ::testing::Test {
    // Member order matters: scene is made from engine and body from scene, and members are
    // initialised in the order they are declared.
    Engine engine;
    Scene& scene = engine.scenes().createScene("test");
    Object& body = scene.createObject("Body");
    Object* spine = nullptr;
    Object* hand = nullptr;
    Object* target = nullptr;
    std::shared_ptr<AnimatorController> controller = std::make_shared<AnimatorController>();

    // Local offsets add up along the chain, so with no rotation the hips are at height 1, the
    // spine at 1.3, the shoulder at 1.5 and the hand at 0.96.
    AnimatorScene() {
        Object& hips = scene.createObject("Hips", &body.transform());
        hips.transform().setLocalPosition({0.f, 1.f, 0.f});
        spine = &scene.createObject("Spine", &hips.transform());
        spine->transform().setLocalPosition({0.f, 0.3f, 0.f});
        Object& upper = scene.createObject("LeftUpperArm", &spine->transform());
        upper.transform().setLocalPosition({0.2f, 0.2f, 0.f});
        Object& lower = scene.createObject("LeftLowerArm", &upper.transform());
        lower.transform().setLocalPosition({0.f, -0.28f, 0.03f});
        hand = &scene.createObject("LeftHand", &lower.transform());
        hand->transform().setLocalPosition({0.f, -0.26f, 0.f});
        target = &scene.createObject("LHandIK", &body.transform());
        controller->name = "body";
        controller->layers.resize(1);
    }
    // Adds a component on each call, so a test calls it once and keeps the reference. The
    // controller's layers and states are filled in before the call.
    Animator& animator() {
        Animator& a = body.addComponent<Animator>();
        a.setRuntimeAnimatorController(controller);
        return a;
    }
    float spineAngle() const {
        float x = EulerAngles(spine->transform().localRotation()).x;
        // Maps the upper half of the circle to negative angles, so 345 reads as -15 and can be
        // compared with the angle given to clip().
        return x > 180.f ? x - 360.f : x;
    }
};

TEST_F(AnimatorScene, PosesAnimatedBonesAndMovesTheBodyByRootMotion) {
    controller->layers[0].states = {state("Walk", clip(1.f, {0.f, 0.f, 2.f}, 30.f))};
    Animator& a = animator();
    a.setApplyRootMotion(true);
    body.transform().setRotation(Euler(0.f, 90.f, 0.f));  // facing +x
    target->transform().setLocalPosition({5.f, 5.f, 5.f});

    // 30 frames are 0.5 s, which at 2 units per second is 1 unit. The clip walks along local +z,
    // and the 90 degree turn makes that world +x.
    engine.runFrames(30, 1.f / 60.f);
    EXPECT_NEAR(spineAngle(), 30.f, 1e-3f);
    EXPECT_NEAR(body.transform().position().x, 1.f, 0.02f) << "walks along its own forward";
    EXPECT_NEAR(body.transform().position().z, 0.f, 1e-3f);
    // The delta covers the last frame only, and it is already in world space: 2 / 60 on x.
    EXPECT_NEAR(a.deltaPosition().x, 2.f / 60.f, 1e-3f);
    EXPECT_EQ(target->transform().localPosition(), Vec3(5.f, 5.f, 5.f)) << "unanimated children stay";
    EXPECT_EQ(a.getBoneTransform("LeftHand"), &hand->transform());
    EXPECT_EQ(a.getBoneTransform("Tail"), nullptr);
    EXPECT_NEAR(a.bodyPosition().y, 1.f, 1e-4f) << "the hips are the body centre";

    // Without the flag the motion is only reported.
    a.setApplyRootMotion(false);
    // Used twice: the body must still be here after the frames without the flag, and again after
    // the frames in which the sink takes the motion.
    const Vec3 before = body.transform().position();
    engine.runFrames(10, 1.f / 60.f);
    EXPECT_EQ(body.transform().position(), before);
    EXPECT_GT(a.deltaPosition().x, 0.f);

    // A receiver on the object (the character body) takes it instead of the transform.
    a.setApplyRootMotion(true);
    // Added while the animator is already running, so the receiver has to be picked up without a
    // restart.
    MotionSink& sink = body.addComponent<MotionSink>();
    engine.runFrames(30, 1.f / 60.f);
    EXPECT_EQ(body.transform().position(), before);
    EXPECT_NEAR(sink.total.x, 1.f, 0.02f);
}

TEST_F(AnimatorScene, StateBehavioursSeeUpdatesAndExits) {
    auto stop = std::make_shared<StopAtEnd>();
    auto reset = std::make_shared<ResetOnExit>();
    controller->boolParam("hitFlag").boolParam("Fire");
    controller->layers[0].states = {state("Hit", clip(0.5f, kVec3Zero, 10.f)),
                                    state("Fire", clip(1.f, kVec3Zero, 20.f, false))};
    controller->layers[0].states[0].behaviours = {reset};
    controller->layers[0].states[1].behaviours = {stop};
    AnimatorTransition toFire;
    toFire.destination = "Fire";
    // 0.1 s is 6 frames. The test looks after 3 frames, in the middle of the fade, and again after
    // 9, when it must be over.
    toFire.duration = 0.1f;
    toFire.conditions.push_back({ConditionMode::If, "Fire", 0.f});
    controller->layers[0].states[0].transitions = {toFire};
    Animator& a = animator();
    // Lets the machine settle in "Hit", the first state, before the parameters change.
    engine.runFrames(2, 1.f / 60.f);
    a.setBool("hitFlag", true);
    a.setBool("Fire", true);
    engine.runFrames(3, 1.f / 60.f);
    EXPECT_EQ(reset->exits, 0) << "exit waits for the fade to finish";
    EXPECT_TRUE(a.getBool("hitFlag"));
    engine.runFrames(6, 1.f / 60.f);
    EXPECT_EQ(reset->exits, 1);
    EXPECT_FALSE(a.getBool("hitFlag"));

    // Together with the frames already spent in "Fire" this is more than its 1 s length, so
    // StopAtEnd must have fired by now.
    engine.runFrames(60, 1.f / 60.f);
    EXPECT_FALSE(a.enabled());
    EXPECT_FLOAT_EQ(a.speed(), 0.f);
    const float t = a.normalizedTime(0);
    EXPECT_GT(t, 0.98f);
    engine.runFrames(10, 1.f / 60.f);
    EXPECT_FLOAT_EQ(a.normalizedTime(0), t) << "a disabled animator does not advance";
    // "Hit" is not entered again, so its exit count stays where the one transition left it.
    EXPECT_EQ(reset->exits, 1);
}

TEST_F(AnimatorScene, IkPassCallsRequestingLayersAndPutsTheHandOnItsGoal) {
    controller->layers.resize(3);
    controller->layers[0].states = {state("Idle", clip(1.f, kVec3Zero, 0.f))};
    controller->layers[0].ikPass = true;
    // A state without a clip is enough for the layer to get its IK callback. Layer 2 does not ask
    // for the pass and so is missing from the expected {0, 1}.
    controller->layers[1].states = {state("Aim", nullptr)};
    controller->layers[1].ikPass = true;
    controller->layers[2].states = {state("Breathe", nullptr)};
    Animator& a = animator();
    HandIkProbe& probe = body.addComponent<HandIkProbe>();
    probe.reach = false;
    engine.runFrames(1, 1.f / 60.f);
    EXPECT_EQ(probe.layers, (std::vector<int>{0, 1}));
    // Taken with the probe passive, as the pose to come back to once the goal is dropped.
    const Vec3 animated = hand->transform().position();
    // Guards the later checks: if the animated hand were already at the goal, reaching it would
    // prove nothing. The two are about 0.41 apart.
    ASSERT_GT(Distance(animated, probe.goal), 0.1f);

    probe.reach = true;
    engine.runFrames(1, 1.f / 60.f);
    EXPECT_LT(Distance(hand->transform().position(), probe.goal), 2e-3f);

    // Goals last one pass: once nobody sets them the arm follows its animation again.
    probe.reach = false;
    engine.runFrames(1, 1.f / 60.f);
    EXPECT_FLOAT_EQ(a.getIKPositionWeight(AvatarIKGoal::LeftHand), 0.f);
    EXPECT_LT(Distance(hand->transform().position(), animated), 1e-4f);
}

TEST_F(AnimatorScene, ControllerSwapRestartsAndDisablingFreezes) {
    controller->floatParam("Speed", 0.5f);
    controller->layers[0].states = {state("Idle", clip(1.f, kVec3Zero, 5.f)),
                                    state("Run", clip(1.f, kVec3Zero, 40.f))};
    Animator& a = animator();
    engine.runFrames(1, 1.f / 60.f);
    a.setFloat("Speed", 3.f);
    // With no fade time "Run" takes over fully instead of blending.
    a.crossFadeInFixedTime("Run", 0.f);
    engine.runFrames(20, 1.f / 60.f);
    EXPECT_TRUE(a.isName(0, "Run"));

    // Copies the layers and states but shares the clips through their pointers. Replacing the
    // pointer in the copy therefore leaves the first controller's "Idle" at 5 degrees.
    auto variant = std::make_shared<AnimatorController>(*controller);
    variant->name = "variant";
    variant->layers[0].states[0].clip = clip(1.f, kVec3Zero, -15.f);
    // State and parameters reset within this call, as the two checks before the next frame show.
    // The bones follow when that frame runs.
    a.setRuntimeAnimatorController(variant);
    EXPECT_TRUE(a.isName(0, "Idle"));
    EXPECT_FLOAT_EQ(a.getFloat("Speed"), 0.5f) << "parameters take the new controller's defaults";
    engine.runFrames(1, 1.f / 60.f);
    EXPECT_NEAR(spineAngle(), -15.f, 1e-3f);

    a.setEnabled(false);
    // The request is kept while the animator is disabled: the spine stays at -15 for 5 frames and
    // jumps to 40 on the first frame after enabling.
    a.crossFadeInFixedTime("Run", 0.f);
    engine.runFrames(5, 1.f / 60.f);
    EXPECT_NEAR(spineAngle(), -15.f, 1e-3f) << "a disabled animator leaves the bones alone";
    a.setEnabled(true);
    engine.runFrames(1, 1.f / 60.f);
    EXPECT_NEAR(spineAngle(), 40.f, 1e-3f);
    // Swapping the controller and toggling the component must neither register the animator twice
    // nor drop it.
    EXPECT_EQ(scene.system<AnimationSystem>().animatorCount(), 1);
}

}  // namespace
}  // namespace zs
