/*
 * Registers the shotgun on top of PressTriggerGun, which runs its shots.
 */
#include "weapons/ShotgunShooting.h"

namespace zs {

void ShotgunShooting::describe(TypeBuilder<ShotgunShooting>& t) { t.inherit<PressTriggerGun>(); }

}  // namespace zs
