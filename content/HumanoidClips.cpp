/*
 * Describes body motion as sine functions rather than stored keyframes, and wires two such motions
 * into a two-state machine. Each channel gives one named bone an offset for a clip time t, and
 * every wave closes after t = 1, so a loop has no jump at its seam. controller() calls idle() and
 * walk() for its states. All three objects are function-local statics, built on first use and then
 * shared as const by every caller.
 */
#include "content/HumanoidClips.h"

#include <cmath>

namespace zs {

namespace {

constexpr float kTwoPi = 6.2831853f;

// Degrees about the x axis with no positional offset, for bones that only bend forward or back.
BoneOffset pitch(float degrees) { return {AngleAxis(degrees, kVec3Right), kVec3Zero}; }

}  // namespace

std::shared_ptr<const AnimationClip> HumanoidClips::walk() {
    static const std::shared_ptr<const AnimationClip> clip = [] {
        auto c = std::make_shared<AnimationClip>();
        c->name = "Walk";
        c->length = 1.f;
        c->loop = true;
        c->rootVelocity = {0.f, 0.f, kWalkSpeed};
        // Negative pitch swings a hanging limb forward (+z). The left leg leads at t = 0.25.
        c->channel("leftUpLeg", [](float t) { return pitch(-26.f * std::sin(kTwoPi * t)); });
        // The opposite sign keeps the legs half a stride apart: at t = 0.25 the left is at -26
        // degrees and the right at +26.
        c->channel("rightUpLeg", [](float t) { return pitch(26.f * std::sin(kTwoPi * t)); });
        // Knees fold while the leg swings through (moving forward), nearly straight at contact.
        c->channel("leftLeg", [](float t) { return pitch(6.f + 38.f * std::max(0.f, std::cos(kTwoPi * t))); });
        // At t = 0 the left knee is folded to 44 degrees while the right holds 6; at t = 0.5 they
        // have swapped.
        c->channel("rightLeg", [](float t) { return pitch(6.f + 38.f * std::max(0.f, -std::cos(kTwoPi * t))); });
        // Each arm swings in step with the opposite leg, so the left shoulder has the right leg's
        // sign. The fixed 6 degree roll is mirrored between the arms.
        c->channel("leftShoulder", [](float t) {
            return BoneOffset{AngleAxis(22.f * std::sin(kTwoPi * t), kVec3Right) * AngleAxis(-6.f, kVec3Forward), kVec3Zero};
        });
        c->channel("rightShoulder", [](float t) {
            return BoneOffset{AngleAxis(-22.f * std::sin(kTwoPi * t), kVec3Right) * AngleAxis(6.f, kVec3Forward), kVec3Zero};
        });
        // max() limits the extra bend to the half cycle in which this arm is forward: -28 degrees
        // at t = 0.75, a steady -18 during the backswing.
        c->channel("leftElbow", [](float t) { return pitch(-18.f - 10.f * std::max(0.f, -std::sin(kTwoPi * t))); });
        c->channel("rightElbow", [](float t) { return pitch(-18.f - 10.f * std::max(0.f, std::sin(kTwoPi * t))); });
        // Two bobs per stride, lowest as each foot lands.
        c->channel("hips", [](float t) {
            return BoneOffset{AngleAxis(6.f * std::sin(kTwoPi * t), kVec3Up),
                              {0.f, 0.03f * std::cos(2.f * kTwoPi * t) - 0.015f, 0.f}};
        });
        // Yaw adds up along the hierarchy: at t = 0.25 the hips' 6 and the chest's -9 give -3, and
        // the head's 5 brings it to about 2, so the face stays nearly forward.
        c->channel("upTorso", [](float t) {
            return BoneOffset{AngleAxis(-9.f * std::sin(kTwoPi * t), kVec3Up) * AngleAxis(4.f, kVec3Right), kVec3Zero};
        });
        c->channel("head", [](float t) { return BoneOffset{AngleAxis(5.f * std::sin(kTwoPi * t), kVec3Up), kVec3Zero}; });
        return c;
    }();
    return clip;
}

std::shared_ptr<const AnimationClip> HumanoidClips::idle() {
    static const std::shared_ptr<const AnimationClip> clip = [] {
        auto c = std::make_shared<AnimationClip>();
        c->name = "Idle";
        c->length = 3.f;
        c->loop = true;
        c->channel("upTorso", [](float t) { return pitch(2.f + 1.5f * std::sin(kTwoPi * t)); });
        c->channel("hips", [](float t) { return BoneOffset{kQuatIdentity, {0.f, 0.005f * std::sin(kTwoPi * t), 0.f}}; });
        c->channel("leftShoulder", [](float t) {
            return BoneOffset{AngleAxis(-4.f, kVec3Forward) * AngleAxis(2.f * std::sin(kTwoPi * t), kVec3Right), kVec3Zero};
        });
        c->channel("rightShoulder", [](float t) {
            return BoneOffset{AngleAxis(4.f, kVec3Forward) * AngleAxis(-2.f * std::sin(kTwoPi * t), kVec3Right), kVec3Zero};
        });
        c->channel("leftElbow", [](float) { return pitch(-8.f); });
        c->channel("rightElbow", [](float) { return pitch(-8.f); });
        c->channel("head", [](float t) { return BoneOffset{AngleAxis(6.f * std::sin(kTwoPi * t), kVec3Up), kVec3Zero}; });
        return c;
    }();
    return clip;
}

std::shared_ptr<const AnimatorController> HumanoidClips::controller() {
    static const std::shared_ptr<const AnimatorController> controller = [] {
        auto c = std::make_shared<AnimatorController>();
        c->name = "Humanoid";
        // Conditions and speedParameter refer to these parameters by name, and destinations to
        // state names, so a rename must be made in both places.
        c->floatParam("Speed").floatParam("WalkRate", 1.f);
        AnimatorLayer base;
        base.name = "Base Layer";
        base.defaultState = "Idle";
        AnimatorState idleState;
        idleState.name = "Idle";
        idleState.clip = idle();
        AnimatorTransition toWalk;
        toWalk.destination = "Walk";
        // Both transitions compare strictly with 0.1, so a speed of exactly 0.1 leaves the current
        // state as it is.
        toWalk.conditions.push_back({ConditionMode::Greater, "Speed", 0.1f});
        toWalk.duration = 0.2f;
        idleState.transitions.push_back(toWalk);
        AnimatorState walkState;
        walkState.name = "Walk";
        walkState.clip = walk();
        walkState.speedParameter = "WalkRate";
        AnimatorTransition toIdle;
        toIdle.destination = "Idle";
        toIdle.conditions.push_back({ConditionMode::Less, "Speed", 0.1f});
        toIdle.duration = 0.3f;
        walkState.transitions.push_back(toIdle);
        base.states.push_back(std::move(idleState));
        base.states.push_back(std::move(walkState));
        c->layers.push_back(std::move(base));
        return std::shared_ptr<const AnimatorController>(std::move(c));
    }();
    return controller;
}

}  // namespace zs
