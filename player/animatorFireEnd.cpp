/*
 * Disables the Animator once a one-shot state passes 98 % of its length.
 */
#include "player/animatorFireEnd.h"

#include "engine/anim/Animator.h"

namespace zs {

void animatorFireEnd::onStateUpdate(Animator& animator, const AnimatorStateInfo& state, int) {
    if (state.normalizedTime > 0.98f && animator.enabled()) animator.setEnabled(false);
}

}  // namespace zs
