// State behaviour that clears the state machine's "hitFlag" when its state is left.
#pragma once

#include "engine/anim/StateBehaviour.h"

namespace zs {

class resetState : public StateBehaviour {
public:
    void onStateExit(Animator& animator, const AnimatorStateInfo& state, int layer) override;
};

}  // namespace zs
