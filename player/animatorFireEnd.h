// State behaviour for one-shot animations (a camera's cinematic): near the end of the state the
// state machine switches itself off.
#pragma once

#include "engine/anim/StateBehaviour.h"

namespace zs {

class animatorFireEnd : public StateBehaviour {
public:
    /// Past 98 % of the state the Animator component is disabled.
    void onStateUpdate(Animator& animator, const AnimatorStateInfo& state, int layer) override;
};

}  // namespace zs
