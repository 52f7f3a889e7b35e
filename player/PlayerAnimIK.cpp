#include "player/PlayerAnimIK.h"

#include "engine/scene/Object.h"
#include "player/PlayerMovement.h"

namespace zs {

void PlayerAnimIK::start() { pm_ = Handle<PlayerMovement>(getComponentInParent<PlayerMovement>()); }

void PlayerAnimIK::onAnimatorIK(int layer) {
    PlayerMovement* pm = pm_.get();
    if (!pm) {
        // The body may be parented under its survivor after this started.
        pm_ = Handle<PlayerMovement>(getComponentInParent<PlayerMovement>());
        return;
    }
    pm->handIK(layer);
}

}  // namespace zs
