/*
 * Resets "hitFlag" on leaving the state, however it is left.
 */
#include "player/resetState.h"

#include "engine/anim/Animator.h"

namespace zs {

void resetState::onStateExit(Animator& animator, const AnimatorStateInfo&, int) { animator.setBool("hitFlag", false); }

}  // namespace zs
