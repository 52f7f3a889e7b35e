// The animation component: plays an animator controller on the skeleton below its object (every
// descendant transform is a bone, named by its object), applies root motion and runs the IK pass.
// Parameters, layers and playback forward to its AnimatorStateMachine. Updated by the scene's
// AnimationSystem after the late updates; bones are found when the component wakes (rebind() after
// changing the hierarchy).
#pragma once

#include "engine/anim/AnimatorAvatar.h"
#include "engine/anim/AnimatorStateMachine.h"
#include "engine/scene/Component.h"
#include "engine/scene/TypeBuilder.h"

#include <memory>
#include <string_view>
#include <vector>

namespace zs {

class Transform;

class Animator : public Component {
public:
    /// Fields "applyRootMotion" (bool), "speed" (float).
    static void describe(TypeBuilder<Animator>& t);
    Animator();
    ~Animator() override;

    void awake() override;
    void onEnable() override;
    void onDisable() override;

    // ---- controller --------------------------------------------------------------------------
    const std::shared_ptr<const AnimatorController>& runtimeAnimatorController() const {
        return machine_.controller();
    }
    /// Swaps the controller: parameters take their defaults and every layer starts over in its
    /// default state. Null stops animating (bones keep their last pose).
    void setRuntimeAnimatorController(std::shared_ptr<const AnimatorController> controller);
    /// The hash parameters and states are found by (stable across runs and peers).
    static int32_t stringToHash(std::string_view name) { return animatorHash(name); }
    /// Which bones IK and bodyPosition use; takes effect at once.
    void setAvatar(const AnimatorAvatar& avatar);
    /// Finds the bones again (after children were added or removed) and restarts the controller.
    void rebind();

    // ---- parameters (see AnimatorStateMachine) -----------------------------------------------
    void setFloat(std::string_view name, float v) { machine_.setFloat(name, v); }
    void setFloat(int32_t hash, float v) { machine_.setFloat(hash, v); }
    /// Damped: eases toward `v` over about `dampTime` seconds; call once per frame with the
    /// frame's time step.
    void setFloat(std::string_view name, float v, float dampTime, float deltaTime) {
        machine_.setFloat(name, v, dampTime, deltaTime);
    }
    void setFloat(int32_t hash, float v, float dampTime, float deltaTime) {
        machine_.setFloat(hash, v, dampTime, deltaTime);
    }
    float getFloat(std::string_view name) const { return machine_.getFloat(name); }
    float getFloat(int32_t hash) const { return machine_.getFloat(hash); }
    void setBool(std::string_view name, bool v) { machine_.setBool(name, v); }
    void setBool(int32_t hash, bool v) { machine_.setBool(hash, v); }
    bool getBool(std::string_view name) const { return machine_.getBool(name); }
    bool getBool(int32_t hash) const { return machine_.getBool(hash); }
    void setInteger(std::string_view name, int v) { machine_.setInteger(name, v); }
    void setInteger(int32_t hash, int v) { machine_.setInteger(hash, v); }
    int getInteger(std::string_view name) const { return machine_.getInteger(name); }
    int getInteger(int32_t hash) const { return machine_.getInteger(hash); }
    void setTrigger(std::string_view name) { machine_.setTrigger(name); }
    void setTrigger(int32_t hash) { machine_.setTrigger(hash); }
    void resetTrigger(std::string_view name) { machine_.resetTrigger(name); }
    void resetTrigger(int32_t hash) { machine_.resetTrigger(hash); }

    // ---- layers and playback -----------------------------------------------------------------
    int layerCount() const { return machine_.layerCount(); }
    int layerIndex(std::string_view name) const { return machine_.layerIndex(name); }
    float getLayerWeight(int layer) const { return machine_.layerWeight(layer); }
    void setLayerWeight(int layer, float w) { machine_.setLayerWeight(layer, w); }
    /// layer -1: the first layer with the state. See AnimatorStateMachine for the time rules.
    bool play(std::string_view state, int layer = -1,
              float normalizedTime = AnimatorStateMachine::kKeepTime) {
        return machine_.play(state, layer, normalizedTime);
    }
    bool crossFade(std::string_view state, float normalizedDuration, int layer = -1,
                   float normalizedTimeOffset = AnimatorStateMachine::kKeepTime) {
        return machine_.crossFade(state, normalizedDuration, layer, normalizedTimeOffset);
    }
    bool crossFade(int32_t stateHash, float normalizedDuration, int layer = -1,
                   float normalizedTimeOffset = AnimatorStateMachine::kKeepTime) {
        return machine_.crossFade(stateHash, normalizedDuration, layer, normalizedTimeOffset);
    }
    bool crossFadeInFixedTime(std::string_view state, float seconds, int layer = -1,
                              float fixedTimeOffset = 0.f) {
        return machine_.crossFadeInFixedTime(state, seconds, layer, fixedTimeOffset);
    }
    AnimatorStateInfo getCurrentAnimatorStateInfo(int layer) const { return machine_.currentStateInfo(layer); }
    AnimatorStateInfo getNextAnimatorStateInfo(int layer) const { return machine_.nextStateInfo(layer); }
    bool isInTransition(int layer) const { return machine_.isInTransition(layer); }
    /// The layer's current state is `state`.
    bool isName(int layer, std::string_view state) const { return machine_.isName(layer, state); }
    float normalizedTime(int layer) const { return machine_.normalizedTime(layer); }
    /// Playback speed of every state (0 pauses time, poses and root motion).
    float speed() const { return speed_; }
    void setSpeed(float s) { speed_ = s; }

    // ---- root motion -------------------------------------------------------------------------
    bool applyRootMotion() const { return applyRootMotion_; }
    void setApplyRootMotion(bool on) { applyRootMotion_ = on; }
    /// The last update's root motion in world space (read it whether or not it was applied).
    const Vec3& deltaPosition() const { return deltaPosition_; }
    const Quat& deltaRotation() const { return deltaRotation_; }

    // ---- bones and IK ------------------------------------------------------------------------
    /// The bone's transform (valid for the current call), nullptr when there is no such bone.
    Transform* getBoneTransform(std::string_view name) const;
    /// World centre of the body: the hips bone, else the mean of the bones, else the object.
    Vec3 bodyPosition() const;
    // Goals are set from onAnimatorIK(layer) on the object's components and hold for one
    // pass: weights start each pass at 0. Positions and rotations are world space.
    void setIKPosition(AvatarIKGoal goal, const Vec3& position) { goals_[int(goal)].position = position; }
    void setIKRotation(AvatarIKGoal goal, const Quat& rotation) { goals_[int(goal)].rotation = rotation; }
    void setIKPositionWeight(AvatarIKGoal goal, float w) { goals_[int(goal)].positionWeight = Clamp01(w); }
    void setIKRotationWeight(AvatarIKGoal goal, float w) { goals_[int(goal)].rotationWeight = Clamp01(w); }
    Vec3 getIKPosition(AvatarIKGoal goal) const { return goals_[int(goal)].position; }
    Quat getIKRotation(AvatarIKGoal goal) const { return goals_[int(goal)].rotation; }
    float getIKPositionWeight(AvatarIKGoal goal) const { return goals_[int(goal)].positionWeight; }
    float getIKRotationWeight(AvatarIKGoal goal) const { return goals_[int(goal)].rotationWeight; }
    /// Turns the head toward a world point by `weight` (set during the IK pass, like the goals).
    void setLookAtPosition(const Vec3& p) { lookAt_ = p; }
    void setLookAtWeight(float w) { lookAtWeight_ = Clamp01(w); }

    /// One frame of animation (the AnimationSystem calls it): state machine, pose, root motion,
    /// IK pass.
    void animate(float deltaTime);
    /// The runtime, for code that works on it directly (benchmarks, tools).
    AnimatorStateMachine& stateMachine() { return machine_; }

private:
    struct Bone {
        Handle<Object> object;
        int parent = -1;  // bone index, -1: this object
    };
    struct Goal {
        Vec3 position = kVec3Zero;
        Quat rotation = kQuatIdentity;
        float positionWeight = 0.f;
        float rotationWeight = 0.f;
    };
    struct Chain {
        int upper = -1, lower = -1, hand = -1;
    };

    void buildSkeleton();
    void resolveAvatar();
    void noteIkLayers();
    Transform* bone(int index) const;
    void applyMotion();
    void runIkPass();
    void solveHand(const Chain& chain, const Goal& goal);

    AnimatorStateMachine machine_;
    std::shared_ptr<const AnimatorController> pending_;  // set before the bones were found
    Skeleton skeleton_;
    std::vector<Bone> bones_;
    std::vector<Vec3> localPos_;
    std::vector<Quat> localRot_;
    AnimatorAvatar avatar_;
    Chain arms_[2];
    int head_ = -1, hips_ = -1;
    std::vector<char> ikBone_;  // arm chains and head
    bool ikLayers_ = false;     // some layer asks for the IK pass
    bool bound_ = false;
    bool applyRootMotion_ = false;
    float speed_ = 1.f;
    Vec3 deltaPosition_ = kVec3Zero;
    Quat deltaRotation_ = kQuatIdentity;
    Goal goals_[2];
    Vec3 lookAt_ = kVec3Zero;
    float lookAtWeight_ = 0.f;
};

}  // namespace zs
