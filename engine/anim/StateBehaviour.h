// Game code attached to an animator state: subclass it and add an instance to
// AnimatorState::behaviours. One instance is shared by every object using the controller, so keep
// per-object data on the Animator's object, not in the behaviour.
#pragma once

#include <cstdint>
#include <string_view>

namespace zs {

class Animator;

/// What a behaviour hook learns about its state.
struct AnimatorStateInfo {
    int32_t nameHash = 0;
    float normalizedTime = 0.f;  ///< grows past 1: the integer part counts completed loops
    float length = 0.f;          ///< seconds of the clip at speed 1
    float speed = 1.f;           ///< state speed (with its parameter)
    bool loop = true;
    /// True when the state's name is `name`.
    bool isName(std::string_view name) const;
};

class StateBehaviour {
public:
    virtual ~StateBehaviour() = default;
    /// Each animator update while the state plays (also while it fades in or out).
    virtual void onStateUpdate(Animator& animator, const AnimatorStateInfo& state, int layer) {}
    /// Once when the state is left (its fade-out has finished, or it was cut off).
    virtual void onStateExit(Animator& animator, const AnimatorStateInfo& state, int layer) {}
};

}  // namespace zs
