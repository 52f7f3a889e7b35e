/*
 * Takes the firing interval from the player instead of the weapon.
 */
#include "weapons/PistoleShooting.h"

#include "player/ZPlayerInput.h"

namespace zs {

void PistoleShooting::describe(TypeBuilder<PistoleShooting>& t) { t.inherit<PressTriggerGun>(); }

// Without a player input the weapon's own fireRate applies.
float PistoleShooting::shotInterval() const {
    const ZPlayerInput* in = playerInput();
    return in ? in->semiAutoRate : fireRate;
}

}  // namespace zs
