// The benchmark character shared by the animation benchmarks: a 20-bone humanoid and a
// controller with locomotion, an upper-body override and an additive breathing layer.
#pragma once

#include "engine/anim/AnimatorController.h"
#include "engine/anim/Skeleton.h"

#include <cmath>
#include <memory>

namespace zs::bench {

// The position in this list is the bone's index, which kParents and the bone lists given to swing
// rely on; inserting a bone in the middle shifts them all.
inline const char* kBones[20] = {"Hips", "Spine", "Chest", "Neck", "Head",
                                 "LeftShoulder", "LeftUpperArm", "LeftLowerArm", "LeftHand",
                                 "RightShoulder", "RightUpperArm", "RightLowerArm", "RightHand",
                                 "LeftUpperLeg", "LeftLowerLeg", "LeftFoot",
                                 "RightUpperLeg", "RightLowerLeg", "RightFoot", "Weapon"};
// Each parent has a lower index than its child, so bones can be created in one pass. Weapon, index
// 19, hangs from 12, the right hand.
inline const int kParents[20] = {-1, 0, 1, 2, 3, 2, 5, 6, 7, 2, 9, 10, 11, 0, 13, 14, 0, 16, 17, 12};

inline Skeleton humanoid() {
    Skeleton s;
    for (int i = 0; i < 20; ++i) s.addBone(kBones[i], kParents[i], {0.f, 0.2f, 0.f});
    return s;
}

// A clip swinging every named bone with its own phase.
inline std::shared_ptr<AnimationClip> swing(const char* name, float degrees, float length,
                                            std::initializer_list<int> bones, float walk = 0.f) {
    auto c = std::make_shared<AnimationClip>();
    c->name = name;
    c->length = length;
    c->rootVelocity = {0.f, 0.f, walk};
    for (int b : bones) {
        // In radians: bone 0 starts at 0, bone 3 at 1.11, so the bones do not all peak together.
        const float phase = b * 0.37f;
        // degrees and phase are captured by value because the channel outlives this call.
        c->channel(kBones[b], [degrees, phase](float t) {
            // One full swing for each unit of t.
            const float a = degrees * std::sin(6.2831853f * t + phase);
            return BoneOffset{Euler(a, 0.f, a * 0.3f), kVec3Zero};
        });
    }
    return c;
}

// Builds the state graph that the characters share. Transitions name their destination, so state
// names must match exactly.
inline std::shared_ptr<AnimatorController> controller() {
    auto c = std::make_shared<AnimatorController>();
    c->name = "bench";
    c->floatParam("Speed").triggerParam("Reload");
    std::initializer_list<int> all = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19};
    AnimatorLayer base;
    base.name = "Base";
    auto st = [](const char* n, std::shared_ptr<AnimationClip> clip) {
        AnimatorState s;
        s.name = n;
        s.clip = std::move(clip);
        return s;
    };
    // The transitions below address these states by position: 0 Idle, 1 Walk, 2 Run. Idle has no
    // root velocity.
    base.states = {st("Idle", swing("idle", 3.f, 2.f, all)), st("Walk", swing("walk", 25.f, 1.f, all, 1.5f)),
                   st("Run", swing("run", 40.f, 0.7f, all, 4.f))};
    auto when = [](const char* to, ConditionMode m, float th) {
        AnimatorTransition t;
        t.destination = to;
        t.duration = 0.2f;
        t.conditions.push_back({m, "Speed", th});
        return t;
    };
    // There is no direct way from Idle to Run: a Speed of 0.7 leads first to Walk and from there,
    // being above 0.6, to Run.
    base.states[0].transitions = {when("Walk", ConditionMode::Greater, 0.1f)};
    base.states[1].transitions = {when("Idle", ConditionMode::Less, 0.1f), when("Run", ConditionMode::Greater, 0.6f)};
    base.states[2].transitions = {when("Walk", ConditionMode::Less, 0.6f)};

    AnimatorLayer upper;
    upper.name = "UpperBody";
    upper.mask = {"Chest"};
    // The bones listed are Chest and everything below it, matching the mask; Reload leaves out
    // chest, neck and head.
    upper.states = {st("Aim", swing("aim", 5.f, 1.5f, {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 19})),
                    st("Reload", swing("reload", 30.f, 1.2f, {5, 6, 7, 8, 9, 10, 11, 12, 19}))};
    AnimatorTransition reload;
    reload.destination = "Reload";
    reload.duration = 0.1f;
    reload.conditions.push_back({ConditionMode::If, "Reload", 0.f});
    upper.states[0].transitions = {reload};
    AnimatorTransition back;
    back.destination = "Aim";
    // The way back has no condition, just an exit time, so Reload returns to Aim without another
    // parameter being set.
    back.hasExitTime = true;
    back.exitTime = 0.9f;
    back.duration = 0.15f;
    upper.states[1].transitions = {back};

    AnimatorLayer breathe;
    breathe.name = "Breathing";
    breathe.blending = LayerBlending::Additive;
    breathe.defaultWeight = 0.7f;
    breathe.states = {st("Breathe", swing("breathe", 2.f, 3.f, {1, 2, 3}))};
    // The order sets the layer index: UpperBody is 1, which the benchmarks pass to setLayerWeight.
    c->layers = {base, upper, breathe};
    return c;
}

}  // namespace zs::bench
