// The runtime of one animator: parameter values, the playing state of each layer, cross-fades,
// transitions, state behaviours and root motion, and the blend of all layers into a local pose of
// a bound skeleton. Works on plain data; the Animator component wraps it for scene objects.
// Binding a controller allocates; update() and evaluate() do not.
#pragma once

#include "engine/anim/AnimatorController.h"
#include "engine/anim/Skeleton.h"
#include "engine/anim/StateBehaviour.h"

#include <limits>
#include <memory>
#include <string_view>
#include <vector>

namespace zs {

class AnimatorStateMachine {
public:
    static constexpr float kKeepTime = -std::numeric_limits<float>::infinity();

    /// Binds a controller to a skeleton: parameters take their defaults and every layer starts
    /// in its default state at time 0. A null controller unbinds. The skeleton must outlive the
    /// binding (the machine keeps a pointer).
    void setController(std::shared_ptr<const AnimatorController> controller,
                       const Skeleton* skeleton);
    const std::shared_ptr<const AnimatorController>& controller() const { return controller_; }
    bool bound() const { return controller_ != nullptr; }
    /// The Animator that state behaviours receive; without one they are not called.
    void setOwner(Animator* owner) { owner_ = owner; }

    // ---- parameters (unknown names are warned about once and read as 0/false) -------------
    void setFloat(int32_t hash, float value);
    void setFloat(std::string_view name, float value);
    /// Eases toward `value` with a critically damped spring of `dampTime` seconds (the
    /// parameter keeps its own velocity between calls); call once per frame with the frame time.
    void setFloat(int32_t hash, float value, float dampTime, float deltaTime);
    void setFloat(std::string_view name, float value, float dampTime, float deltaTime);
    float getFloat(int32_t hash) const;
    float getFloat(std::string_view name) const;
    void setInteger(int32_t hash, int value);
    void setInteger(std::string_view name, int value);
    int getInteger(int32_t hash) const;
    int getInteger(std::string_view name) const;
    void setBool(int32_t hash, bool value);
    void setBool(std::string_view name, bool value);
    bool getBool(int32_t hash) const;
    bool getBool(std::string_view name) const;
    /// A trigger stays set until one transition that tests it fires, or it is reset.
    void setTrigger(int32_t hash) { setBool(hash, true); }
    void setTrigger(std::string_view name) { setBool(name, true); }
    void resetTrigger(int32_t hash) { setBool(hash, false); }
    void resetTrigger(std::string_view name) { setBool(name, false); }
    bool hasParameter(std::string_view name) const;

    // ---- layers ----------------------------------------------------------------------------
    int layerCount() const { return static_cast<int>(layers_.size()); }
    int layerIndex(std::string_view name) const;  ///< -1 when missing
    float layerWeight(int layer) const;
    /// Clamped to [0, 1]; layer 0 always blends at full weight.
    void setLayerWeight(int layer, float weight);

    // ---- playback ----------------------------------------------------------------------------
    /// Switches at once. layer -1: the first layer that has the state. normalizedTime kKeepTime:
    /// keep the time if the state already plays, else start at 0. False (logged) when missing.
    bool play(int32_t stateHash, int layer = -1, float normalizedTime = kKeepTime);
    bool play(std::string_view state, int layer = -1, float normalizedTime = kKeepTime);
    /// Fades to the state over `normalizedDuration` lengths of the current state; the
    /// destination starts at normalizedTimeOffset (kKeepTime: 0). A zero duration switches at once.
    bool crossFade(int32_t stateHash, float normalizedDuration, int layer = -1,
                   float normalizedTimeOffset = kKeepTime);
    bool crossFade(std::string_view state, float normalizedDuration, int layer = -1,
                   float normalizedTimeOffset = kKeepTime);
    /// Fades over `seconds`; the destination starts `fixedTimeOffset` seconds in.
    bool crossFadeInFixedTime(int32_t stateHash, float seconds, int layer = -1,
                              float fixedTimeOffset = 0.f);
    bool crossFadeInFixedTime(std::string_view state, float seconds, int layer = -1,
                              float fixedTimeOffset = 0.f);

    AnimatorStateInfo currentStateInfo(int layer) const;
    /// The state being faded to; a default info (hash 0) when no fade runs.
    AnimatorStateInfo nextStateInfo(int layer) const;
    bool isInTransition(int layer) const;
    /// True when the layer's current state (not the one being faded to) has this name.
    bool isName(int layer, std::string_view state) const;
    float normalizedTime(int layer) const { return currentStateInfo(layer).normalizedTime; }

    /// Playback speed multiplied into every state (0 freezes time and root motion).
    float speed() const { return speed_; }
    void setSpeed(float speed) { speed_ = speed; }

    // ---- per frame -------------------------------------------------------------------------
    /// Advances time, runs fades and transitions, calls behaviours and collects the frame's
    /// root motion.
    void update(float deltaTime);
    /// Blends all layers into local bone poses (arrays resized once to the skeleton's size).
    void evaluate(std::vector<Vec3>& localPos, std::vector<Quat>& localRot);
    /// Root motion of the last update in the character's own axes: translation, and Euler
    /// degrees of turn.
    const Vec3& rootDeltaPosition() const { return rootDeltaPos_; }
    const Vec3& rootDeltaEuler() const { return rootDeltaEuler_; }
    /// Bones that some clip of the controller animates; the others keep whatever pose they have.
    bool isDriven(int bone) const { return bone >= 0 && bone < int(driven_.size()) && driven_[bone]; }

private:
    struct Param {
        int32_t hash = 0;
        AnimatorParameterType type = AnimatorParameterType::Float;
        float f = 0.f;
        int i = 0;
        bool b = false;
        float velocity = 0.f;  // damped set's spring state
    };
    struct Condition {
        ConditionMode mode;
        int param;
        float threshold;
    };
    struct Transition {
        const AnimatorTransition* def = nullptr;
        int destination = -1;
        std::vector<Condition> conditions;
    };
    struct State {
        const AnimatorState* def = nullptr;
        int32_t hash = 0;
        int speedParam = -1;
        int yawParam = -1;
        float length = 1.f;
        bool loop = true;
        std::vector<std::pair<int, int>> channels;  // bone, channel index
        std::vector<Transition> transitions;
    };
    struct Layer {
        std::vector<State> states;
        std::vector<Transition> any;
        std::vector<float> mask;  // per bone 0/1
        LayerBlending blending = LayerBlending::Override;
        float weight = 1.f;
        int current = -1;
        float time = 0.f, prevTime = 0.f;
        int next = -1;
        float nextTime = 0.f;
        float fadeElapsed = 0.f, fadeDuration = 0.f;
        bool inTransition = false;
    };

    // `name` only for the warning when the hash is unknown (empty when called by hash).
    Param* findParam(int32_t hash, std::string_view name = {});
    const Param* findParam(int32_t hash, std::string_view name = {}) const;
    void warnMissing(int32_t hash, std::string_view name, const char* what) const;
    int findState(const Layer& layer, int32_t hash) const;
    bool resolve(int32_t stateHash, std::string_view name, int& layer, int& state) const;
    bool playImpl(int32_t stateHash, std::string_view name, int layer, float normalizedTime);
    bool crossFadeImpl(int32_t stateHash, std::string_view name, float normalizedDuration,
                       int layer, float normalizedTimeOffset);
    bool crossFadeFixedImpl(int32_t stateHash, std::string_view name, float seconds, int layer,
                            float fixedTimeOffset);
    float stateSpeed(const State& s) const;
    AnimatorStateInfo info(const Layer& layer, int state, float time) const;
    bool conditionsHold(const Transition& t) const;
    bool exitTimePassed(const Layer& layer, const Transition& t) const;
    void fire(int layerIndex, const Transition& t);
    void startFade(int layerIndex, int destination, float seconds, float offset);
    void exitState(int layerIndex, int state, float time);
    void sample(const State& s, float time, std::vector<Quat>& rot, std::vector<Vec3>& pos) const;
    void bindTransitions(const std::vector<AnimatorTransition>& defs, const Layer& layer,
                         std::vector<Transition>& out);

    std::shared_ptr<const AnimatorController> controller_;
    const Skeleton* skeleton_ = nullptr;
    Animator* owner_ = nullptr;
    unsigned generation_ = 0;  // rises on every bind, so a behaviour that swaps controllers is safe
    std::vector<Param> params_;
    std::vector<Layer> layers_;
    std::vector<char> driven_;
    float speed_ = 1.f;
    Vec3 rootDeltaPos_ = kVec3Zero;
    Vec3 rootDeltaEuler_ = kVec3Zero;
    std::vector<Quat> rotA_, rotB_, rotOut_;
    std::vector<Vec3> posA_, posB_, posOut_;
    mutable std::vector<int32_t> warned_;
};

}  // namespace zs
