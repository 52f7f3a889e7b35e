/*
 * Logs particle collisions without looking at the object that was involved.
 */
#include "weapons/RedeemerBomb.h"

#include "engine/core/Log.h"

namespace zs {

void RedeemerBomb::describe(TypeBuilder<RedeemerBomb>&) {}

void RedeemerBomb::onParticleCollision(Object&) { logInfo("redeemer coll"); }

}  // namespace zs
