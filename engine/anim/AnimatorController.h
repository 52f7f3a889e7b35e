// An animator controller as data: parameters, layers, states and transitions. Template code
// builds one per character kind and shares it (std::shared_ptr<const AnimatorController>);
// the per-object runtime lives in AnimatorStateMachine.
#pragma once

#include "engine/anim/AnimationClip.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zs {

class StateBehaviour;

/// Hash of a state, parameter or layer name (32-bit FNV-1a); what Animator::stringToHash gives.
int32_t animatorHash(std::string_view name);

enum class AnimatorParameterType { Float, Int, Bool, Trigger };

struct AnimatorParameter {
    std::string name;
    AnimatorParameterType type = AnimatorParameterType::Float;
    float defaultFloat = 0.f;
    int defaultInt = 0;
    bool defaultBool = false;  ///< also the initial state of a trigger
};

enum class ConditionMode {
    If,        ///< bool or trigger is set
    IfNot,     ///< bool is clear
    Greater,   ///< float or int parameter > threshold
    Less,      ///< float or int parameter < threshold
    Equals,    ///< int parameter == threshold
    NotEqual,  ///< int parameter != threshold
};

struct AnimatorCondition {
    ConditionMode mode = ConditionMode::If;
    std::string parameter;
    float threshold = 0.f;
};

/// A transition to `destination`. It fires when every condition holds and, with hasExitTime,
/// once the source state's normalised time passes exitTime (each loop when exitTime < 1).
/// Needs at least one condition or an exit time. Triggers it tests are consumed when it fires.
struct AnimatorTransition {
    std::string destination;  ///< state name on the same layer
    std::vector<AnimatorCondition> conditions;
    bool hasExitTime = false;
    float exitTime = 1.f;       ///< normalised time of the source state
    float duration = 0.25f;     ///< cross-fade length: seconds, or source lengths if !fixedDuration
    bool fixedDuration = true;
    float offset = 0.f;         ///< normalised start time of the destination
    /// Any-state transitions only: may fire while the destination already plays. Off by default
    /// so that a held bool does not restart its state every time the fade completes.
    bool canTransitionToSelf = false;
};

struct AnimatorState {
    std::string name;
    std::shared_ptr<const AnimationClip> clip;  ///< none: the bind pose, length 1 s
    float speed = 1.f;
    std::string speedParameter;  ///< float parameter multiplied into speed; empty for none
    /// Float parameter (degrees) turning the state's root motion about the vertical axis, so
    /// one clip can travel in the direction a parameter names; empty for none.
    std::string rootYawParameter;
    std::vector<std::shared_ptr<StateBehaviour>> behaviours;
    std::vector<AnimatorTransition> transitions;
};

enum class LayerBlending { Override, Additive };

struct AnimatorLayer {
    std::string name;
    float defaultWeight = 1.f;  ///< layer 0 always weighs 1
    LayerBlending blending = LayerBlending::Override;
    /// Bones (with everything below them) this layer drives; empty for the whole body.
    std::vector<std::string> mask;
    bool ikPass = false;  ///< calls onAnimatorIK(layer) on the object's components
    std::string defaultState;  ///< empty: the first state
    std::vector<AnimatorState> states;
    std::vector<AnimatorTransition> anyStateTransitions;
};

struct AnimatorController {
    std::string name;
    std::vector<AnimatorParameter> parameters;
    std::vector<AnimatorLayer> layers;

    /// Chaining helpers for template code.
    AnimatorController& floatParam(std::string n, float def = 0.f) {
        parameters.push_back({std::move(n), AnimatorParameterType::Float, def, 0, false});
        return *this;
    }
    AnimatorController& intParam(std::string n, int def = 0) {
        parameters.push_back({std::move(n), AnimatorParameterType::Int, 0.f, def, false});
        return *this;
    }
    AnimatorController& boolParam(std::string n, bool def = false) {
        parameters.push_back({std::move(n), AnimatorParameterType::Bool, 0.f, 0, def});
        return *this;
    }
    AnimatorController& triggerParam(std::string n) {
        parameters.push_back({std::move(n), AnimatorParameterType::Trigger, 0.f, 0, false});
        return *this;
    }
};

}  // namespace zs
