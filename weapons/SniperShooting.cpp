/*
 * Registers the sniper rifle; PressTriggerGun handles its trigger and reload.
 */
#include "weapons/SniperShooting.h"

namespace zs {

void SniperShooting::describe(TypeBuilder<SniperShooting>& t) { t.inherit<PressTriggerGun>(); }

}  // namespace zs
