/*
 * Drives the animator state machine with tiny controllers built in code and checks states,
 * parameters, poses and root motion. A test fills the layers, calls bind to start the machine on
 * them, sets parameters or asks for a fade, and then advances time with update. Clips hold one
 * constant angle per bone, so an angle read back shows directly how much each state or layer
 * contributed. Most clips last one second, so normalised time usually equals elapsed seconds.
 */
#include "engine/anim/AnimatorStateMachine.h"

#include "engine/core/Log.h"

#include <gtest/gtest.h>

#include <memory>

namespace zs {
namespace {

constexpr float kDt = 1.f / 60.f;

// A clip that turns one bone about x by `degrees` (constant) and walks at `speed` forward.
std::shared_ptr<AnimationClip> poseClip(const char* name, float degrees, float length = 1.f,
                                        float walk = 0.f, const char* bone = "Spine") {
    auto clip = std::make_shared<AnimationClip>();
    clip->name = name;
    clip->length = length;
    clip->rootVelocity = {0.f, 0.f, walk};
    // The channel function is kept in the clip after this call returns, so it captures the angle
    // by value. It ignores its time argument, which keeps the pose constant.
    clip->channel(bone, [degrees](float) { return BoneOffset{Euler(degrees, 0.f, 0.f), kVec3Zero}; });
    return clip;
}

AnimatorState state(const char* name, std::shared_ptr<AnimationClip> clip) {
    AnimatorState s;
    s.name = name;
    s.clip = std::move(clip);
    return s;
}

// With the default duration of 0 the transition is a cut: the destination is current as soon as
// the update that fires it ends.
AnimatorTransition onCondition(const char* to, ConditionMode mode, const char* param,
                               float threshold = 0.f, float duration = 0.f) {
    AnimatorTransition t;
    t.destination = to;
    t.conditions.push_back({mode, param, threshold});
    t.duration = duration;
    return t;
}

// Hips -> Spine -> Arm: enough to see masks (an upper-body layer on Spine) and blends.
struct AnimatorRig : ::testing::Test {
    // The machine is given a pointer to this skeleton. Declaring the skeleton before sm means it
    // is destroyed after it.
    Skeleton skeleton;
    std::shared_ptr<AnimatorController> controller = std::make_shared<AnimatorController>();
    AnimatorStateMachine sm;
    std::vector<Vec3> pos;
    std::vector<Quat> rot;

    AnimatorRig() {
        // The second argument is the index of the parent, -1 for the root, so the order of these
        // calls fixes the indices 0, 1 and 2.
        skeleton.addBone("Hips", -1, {0.f, 1.f, 0.f});
        skeleton.addBone("Spine", 0, {0.f, 0.2f, 0.f});
        skeleton.addBone("Arm", 1, {0.3f, 0.3f, 0.f});
        controller->name = "rig";
    }
    // Adds layers on demand. Growing the vector can move its elements, so a returned reference
    // must not be kept across a call with a higher index.
    AnimatorLayer& layer(int i) {
        if (int(controller->layers.size()) <= i) controller->layers.resize(i + 1);
        return controller->layers[i];
    }
    // Called after the layers are filled in. Calling it again starts the machine afresh in the
    // first state of each layer.
    void bind() { sm.setController(controller, &skeleton); }
    void run(float seconds) {
        // Adding 0.5 rounds to the nearest whole number of steps, so 0.25 s gives 15 updates even
        // if the division lands just below 15.
        for (int i = 0, n = int(seconds / kDt + 0.5f); i < n; ++i) sm.update(kDt);
    }
    // Reads the bone's own rotation, not one summed along the chain: in the layer test Arm reads
    // 10 degrees below a Spine that is also turned by 10.
    float boneAngleX(const char* bone) {
        sm.evaluate(pos, rot);
        int b = skeleton.find(bone);
        float x = EulerAngles(rot[b]).x;
        // EulerAngles reports 0 to 360, so 350 is returned as -10.
        return x > 180.f ? x - 360.f : x;
    }
};

TEST(AnimatorDampedFloat, EasesToTargetWithoutJumping) {
    AnimatorController c;
    c.floatParam("Horizontal");
    AnimatorStateMachine sm;
    // Parameters need no bones, so the skeleton may be null.
    sm.setController(std::make_shared<AnimatorController>(c), nullptr);

    sm.setFloat("Horizontal", 1.f, 0.15f, kDt);
    float first = sm.getFloat("Horizontal");
    EXPECT_GT(first, 0.f);
    EXPECT_LT(first, 0.2f) << "a damped set must not jump to the target";
    float prev = first;
    // With the first set this makes 30 steps, or half a second.
    for (int i = 0; i < 29; ++i) {
        sm.setFloat("Horizontal", 1.f, 0.15f, kDt);
        EXPECT_GE(sm.getFloat("Horizontal"), prev);  // monotonic, critically damped
        prev = sm.getFloat("Horizontal");
    }
    EXPECT_GT(prev, 0.8f);  // half a second is about three damp times
    // Two seconds in all, over thirteen damp times, so what remains of the gap must be tiny.
    for (int i = 0; i < 90; ++i) sm.setFloat("Horizontal", 1.f, 0.15f, kDt);
    EXPECT_NEAR(sm.getFloat("Horizontal"), 1.f, 1e-3f);
    EXPECT_LE(sm.getFloat("Horizontal"), 1.f + 1e-3f);

    // A plain set takes the value at once and drops the spring's speed.
    sm.setFloat("Horizontal", -1.f);
    EXPECT_FLOAT_EQ(sm.getFloat("Horizontal"), -1.f);
    // The value is already at its target. Any speed left over from the earlier rise would push it
    // away from -1 here.
    sm.setFloat("Horizontal", -1.f, 0.15f, kDt);
    EXPECT_FLOAT_EQ(sm.getFloat("Horizontal"), -1.f);
}

TEST_F(AnimatorRig, CrossFadeInFixedTimeBlendsAndFinishesAfterItsDuration) {
    layer(0).states = {state("Idle", poseClip("idle", 0.f)), state("Aim", poseClip("aim", 60.f))};
    bind();
    ASSERT_TRUE(sm.crossFadeInFixedTime("Aim", 0.5f, 0));
    EXPECT_TRUE(sm.isInTransition(0));
    EXPECT_TRUE(sm.isName(0, "Idle"));  // the current state stays the source until the fade ends
    EXPECT_TRUE(sm.nextStateInfo(0).isName("Aim"));

    run(0.25f);
    EXPECT_TRUE(sm.isInTransition(0));
    // Half of the 0.5 s fade has passed, so the pose is halfway between 0 and 60 degrees. The
    // tolerance of 2 allows for a step of rounding.
    EXPECT_NEAR(boneAngleX("Spine"), 30.f, 2.f);
    // 0.45 s in total, still short of the end; the next 0.1 s goes past it.
    run(0.2f);
    EXPECT_TRUE(sm.isInTransition(0));
    run(0.1f);
    EXPECT_FALSE(sm.isInTransition(0));
    EXPECT_TRUE(sm.isName(0, "Aim"));
    EXPECT_NEAR(boneAngleX("Spine"), 60.f, 1e-3f);
    // The destination's own time ran during the fade.
    EXPECT_NEAR(sm.normalizedTime(0), 0.55f, 0.02f);
}

TEST_F(AnimatorRig, NormalisedCrossFadeLastsInLengthsOfTheSourceState) {
    layer(0).states = {state("Idle", poseClip("idle", 0.f, 2.f)), state("Aim", poseClip("aim", 60.f))};
    bind();
    // The -1 names no particular layer, and 0.25 is the normalised time at which Aim starts.
    sm.crossFade("Aim", 0.5f, -1, 0.25f);  // half of a 2 s clip: 1 s
    run(0.9f);
    EXPECT_TRUE(sm.isInTransition(0));
    run(0.15f);
    EXPECT_FALSE(sm.isInTransition(0));
    // Aim starts at 0.25 and runs for 1.05 s of a 1 s clip, giving 1.30. Normalised time keeps
    // counting past 1 and does not wrap.
    EXPECT_NEAR(sm.normalizedTime(0), 0.25f + 1.05f, 0.02f);

    // Zero seconds is a cut.
    sm.crossFadeInFixedTime("Idle", 0.f);
    // A cut takes effect inside the call, with no update needed.
    EXPECT_FALSE(sm.isInTransition(0));
    EXPECT_TRUE(sm.isName(0, "Idle"));
}

TEST_F(AnimatorRig, MissingStateIsRefusedAndLoggedOnce) {
    layer(0).states = {state("Idle", poseClip("idle", 0.f))};
    bind();
    LogCapture log;
    EXPECT_FALSE(sm.crossFade("Nowhere", 0.1f));
    EXPECT_FALSE(sm.play("Nowhere"));
    // Both calls are refused, but the same missing name is reported only once, so a request
    // repeated every frame cannot flood the log.
    EXPECT_EQ(log.count("does not exist"), 1);
    EXPECT_TRUE(sm.isName(0, "Idle"));
}

TEST_F(AnimatorRig, TriggerIsConsumedByTheOneTransitionThatFires) {
    controller->triggerParam("IsMelee");
    layer(0).states = {state("Idle", poseClip("idle", 0.f)), state("Melee", poseClip("melee", 10.f)),
                       state("Combo", poseClip("combo", 20.f))};
    layer(0).states[0].transitions = {onCondition("Melee", ConditionMode::If, "IsMelee")};
    // Melee leaves on the same trigger. If the trigger outlived its first transition, one of the
    // next updates would carry on into Combo.
    layer(0).states[1].transitions = {onCondition("Combo", ConditionMode::If, "IsMelee")};
    layer(1).states = {state("Rest", poseClip("rest", 0.f, 1.f, 0.f, "Arm")),
                       state("Punch", poseClip("punch", 0.f, 1.f, 0.f, "Arm"))};
    // Layer 1 waits for the same trigger, which shows that the first layer to use it takes it from
    // the others.
    layer(1).states[0].transitions = {onCondition("Punch", ConditionMode::If, "IsMelee")};
    bind();

    sm.setTrigger("IsMelee");
    run(0.1f);
    EXPECT_TRUE(sm.isName(0, "Melee")) << "the trigger fired its transition";
    EXPECT_FALSE(sm.getBool("IsMelee")) << "and was consumed by it";
    EXPECT_TRUE(sm.isName(1, "Rest")) << "a consumed trigger fires nothing else";

    // A trigger no transition can take yet stays set until one can, or until it is reset.
    sm.play("Punch", 1);  // no way out of Punch
    sm.crossFadeInFixedTime("Idle", 0.5f, 0);  // and layer 0 is busy fading
    sm.setTrigger("IsMelee");
    // Only 0.2 s of the 0.5 s fade has passed, and a fading layer does not take the trigger, so it
    // stays set.
    run(0.2f);
    EXPECT_TRUE(sm.getBool("IsMelee"));
    sm.resetTrigger("IsMelee");
    // This runs past the end of the fade, when Idle could have left for Melee had the trigger not
    // been reset.
    run(0.5f);
    EXPECT_TRUE(sm.isName(0, "Idle")) << "the reset trigger did not fire once the fade ended";
}

TEST_F(AnimatorRig, ConditionsCompareParameters) {
    struct Case {
        const char* name;
        ConditionMode mode;
        const char* param;
        float threshold;
        float value;
        bool fires;
    };
    // Greater is strict: 0.5 against a threshold of 0.5 does not fire.
    const Case cases[] = {
        {"greater true", ConditionMode::Greater, "Speed", 0.5f, 0.6f, true},
        {"greater equal", ConditionMode::Greater, "Speed", 0.5f, 0.5f, false},
        {"less true", ConditionMode::Less, "Speed", 0.5f, 0.4f, true},
        {"less false", ConditionMode::Less, "Speed", 0.5f, 0.7f, false},
        {"int greater", ConditionMode::Greater, "Slot", 1.f, 2.f, true},
        {"equals", ConditionMode::Equals, "Slot", 2.f, 2.f, true},
        {"equals other", ConditionMode::Equals, "Slot", 2.f, 1.f, false},
        {"not equal", ConditionMode::NotEqual, "Slot", 2.f, 1.f, true},
        {"not equal same", ConditionMode::NotEqual, "Slot", 2.f, 2.f, false},
        {"if set", ConditionMode::If, "IsDead", 0.f, 1.f, true},
        {"if clear", ConditionMode::If, "IsDead", 0.f, 0.f, false},
        {"if-not clear", ConditionMode::IfNot, "IsDead", 0.f, 0.f, true},
        {"if-not set", ConditionMode::IfNot, "IsDead", 0.f, 1.f, false},
    };
    controller->floatParam("Speed").intParam("Slot").boolParam("IsDead", true);
    layer(0).states = {state("A", poseClip("a", 0.f)), state("B", poseClip("b", 0.f))};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        layer(0).states[0].transitions = {onCondition("B", c.mode, c.param, c.threshold)};
        // Binding again puts the machine back in A, so a case that fired does not leave the next
        // one starting in B.
        bind();
        sm.setBool("IsDead", c.value != 0.f);
        sm.setFloat("Speed", c.value);
        // All three parameters get the row's value, but only the one named in the condition
        // matters. For the speed rows the cast turns 0.6 into 0 without effect.
        sm.setInteger("Slot", int(c.value));
        sm.update(kDt);
        EXPECT_EQ(sm.isName(0, "B"), c.fires);
    }
}

TEST_F(AnimatorRig, ExitTimeWaitsForTheSourceToReachIt) {
    controller->boolParam("Go");
    layer(0).states = {state("Reload", poseClip("reload", 0.f, 1.f)), state("Idle", poseClip("idle", 0.f))};
    AnimatorTransition t;
    t.destination = "Idle";
    t.hasExitTime = true;
    t.exitTime = 0.75f;
    t.duration = 0.f;
    t.conditions.push_back({ConditionMode::If, "Go", 0.f});
    layer(0).states[0].transitions = {t};
    bind();
    // The condition holds from the start, so only the exit time keeps the state in Reload.
    sm.setBool("Go", true);
    run(0.7f);
    EXPECT_TRUE(sm.isName(0, "Reload"));
    // 0.8 s in total, past the exit point at 0.75 of a 1 s clip.
    run(0.1f);
    EXPECT_TRUE(sm.isName(0, "Idle"));

    // Below 1 the exit point recurs every loop: a condition that was false at the first pass
    // lets the state leave at the next one, not in between.
    sm.play("Reload", 0, 0.f);
    sm.setBool("Go", false);
    // Time passes 0.75 while Go is false, so this exit is missed.
    run(0.8f);
    sm.setBool("Go", true);
    // At 1.3 Go is true, but no exit point has come up since it was set. The next one is 1.75,
    // which the following half second crosses.
    run(0.5f);
    EXPECT_TRUE(sm.isName(0, "Reload"));
    run(0.5f);
    EXPECT_TRUE(sm.isName(0, "Idle"));
}

TEST_F(AnimatorRig, AnyStateTransitionLeavesEveryStateButDoesNotRestartItsOwn) {
    controller->boolParam("IsDead");
    layer(0).states = {state("Idle", poseClip("idle", 0.f)), state("Run", poseClip("run", 0.f)),
                       state("Death", poseClip("death", 0.f, 1.f))};
    // Death itself counts among the states this could leave from, so the machine has to exclude
    // the destination when it is already current.
    layer(0).anyStateTransitions = {onCondition("Death", ConditionMode::If, "IsDead", 0.f, 0.f)};
    bind();
    sm.play("Run");
    run(0.1f);
    sm.setBool("IsDead", true);
    run(0.5f);
    EXPECT_TRUE(sm.isName(0, "Death"));
    // Half a second of a 1 s clip gives 0.5. Restarting on each update would hold this near 0.
    EXPECT_NEAR(sm.normalizedTime(0), 0.5f, 0.03f) << "a held bool must not restart the state";
}

TEST_F(AnimatorRig, LayersOverrideMaskedBonesAndAddOnTop) {
    // Base: Spine 10 deg, Arm 10 deg. Upper-body override on Spine's subtree; additive on Arm.
    auto base = std::make_shared<AnimationClip>();
    base->channel("Spine", [](float) { return BoneOffset{Euler(10.f, 0.f, 0.f), kVec3Zero}; });
    base->channel("Arm", [](float) { return BoneOffset{Euler(10.f, 0.f, 0.f), kVec3Zero}; });
    base->channel("Hips", [](float) { return BoneOffset{Euler(10.f, 0.f, 0.f), kVec3Zero}; });
    layer(0).states = {state("Base", base)};
    auto upper = std::make_shared<AnimationClip>();
    upper->channel("Spine", [](float) { return BoneOffset{Euler(50.f, 0.f, 0.f), kVec3Zero}; });
    // Hips has a channel here but lies outside the mask, so the angle of 50 must not show up on
    // it.
    upper->channel("Hips", [](float) { return BoneOffset{Euler(50.f, 0.f, 0.f), kVec3Zero}; });
    layer(1).states = {state("Upper", upper)};
    // Naming Spine covers the bones below it too, so Arm is inside the mask.
    layer(1).mask = {"Spine"};
    layer(2).states = {state("Add", poseClip("add", 20.f, 1.f, 0.f, "Arm"))};
    layer(2).blending = LayerBlending::Additive;
    bind();

    EXPECT_NEAR(boneAngleX("Hips"), 10.f, 1e-3f) << "outside the mask the base pose stays";
    EXPECT_NEAR(boneAngleX("Spine"), 50.f, 1e-3f);
    // The override layer has no Arm channel, so inside its mask the arm goes to bind pose;
    // the additive layer then adds its 20 degrees.
    EXPECT_NEAR(boneAngleX("Arm"), 20.f, 1e-3f);

    sm.setLayerWeight(1, 0.5f);
    // Half weight lands midway between the base's 10 and the layer's 50 degrees.
    EXPECT_NEAR(boneAngleX("Spine"), 30.f, 0.5f);
    // With both upper layers at zero the base pose must come back unchanged, with no trace of the
    // override or the additive turn.
    sm.setLayerWeight(1, 0.f);
    sm.setLayerWeight(2, 0.f);
    EXPECT_NEAR(boneAngleX("Spine"), 10.f, 1e-3f);
    EXPECT_NEAR(boneAngleX("Arm"), 10.f, 1e-3f);
    sm.setLayerWeight(0, 0.f);  // the base layer always counts fully
    EXPECT_FLOAT_EQ(sm.layerWeight(0), 1.f);
}

TEST_F(AnimatorRig, RootMotionFollowsStateSpeedAndBlendsDuringFades) {
    controller->floatParam("Speed", 2.f);
    layer(0).states = {state("Walk", poseClip("walk", 0.f, 1.f, 1.5f)),
                       state("Run", poseClip("run", 0.f, 1.f, 4.f))};
    // The state's playback rate now follows this parameter, which starts at 2.
    layer(0).states[0].speedParameter = "Speed";
    bind();
    sm.update(0.1f);
    // 1.5 units per second at double speed for 0.1 s gives 0.3.
    EXPECT_NEAR(sm.rootDeltaPosition().z, 1.5f * 2.f * 0.1f, 1e-5f);
    EXPECT_NEAR(sm.normalizedTime(0), 0.2f, 1e-5f) << "the speed parameter scales time too";

    // This scales the whole machine, on top of each state's own speed, so at 0 the root stops
    // moving.
    sm.setSpeed(0.f);
    sm.update(0.1f);
    EXPECT_FLOAT_EQ(sm.rootDeltaPosition().z, 0.f);
    sm.setSpeed(1.f);

    sm.setFloat("Speed", 1.f);
    sm.crossFadeInFixedTime("Run", 1.f);
    sm.update(0.5f);
    // Halfway through the 1 s fade both states weigh 0.5, giving 0.75 + 2 = 2.75 units per second,
    // or 1.375 over the 0.5 s step. The weight used is the one reached at the end of the step.
    EXPECT_NEAR(sm.rootDeltaPosition().z, (0.5f * 1.5f + 0.5f * 4.f) * 0.5f, 1e-4f);
}

TEST_F(AnimatorRig, RootYawParameterTurnsTheStatesTravel) {
    controller->floatParam("Angle", 0.f);
    layer(0).states = {state("Run", poseClip("run", 0.f, 1.f, 4.f))};
    // The parameter turns the direction of travel without changing its length: 4 units per second
    // for 0.1 s is 0.4 in every case below.
    layer(0).states[0].rootYawParameter = "Angle";
    bind();
    struct Case {
        float angle;
        Vec3 expected;
    };
    // Degrees about the vertical: +90 travels to the right (+x), -90 to the left, 180 back.
    for (const Case& c : {Case{0.f, {0.f, 0.f, 0.4f}}, Case{90.f, {0.4f, 0.f, 0.f}}, Case{-90.f, {-0.4f, 0.f, 0.f}},
                          Case{180.f, {0.f, 0.f, -0.4f}}}) {
        // The angle is set without damping, so the next update already travels in the new
        // direction.
        sm.setFloat("Angle", c.angle);
        sm.update(0.1f);
        const Vec3 d = sm.rootDeltaPosition();
        EXPECT_NEAR(d.x, c.expected.x, 1e-4f) << c.angle;
        EXPECT_NEAR(d.z, c.expected.z, 1e-4f) << c.angle;
    }
}

}  // namespace
}  // namespace zs
