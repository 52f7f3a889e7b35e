/*
 * Collects handles to the child bomblets and bodies, then leaves the timed work to a routine. Each
 * handle is resolved again when used, since a child may be gone by then.
 */
#include "weapons/CasseteBomb.h"

#include "engine/core/Random.h"
#include "engine/physics/RigidBody.h"
#include "engine/scene/Object.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"
#include "weapons/GrenadeExplosion.h"

namespace zs {

void CasseteBomb::start() {
    // Clearing first keeps a repeated start from listing children twice.
    grenades.clear();
    rigids.clear();
    for (GrenadeExplosion* g : getComponentsInChildren<GrenadeExplosion>()) grenades.push_back(g->handle<GrenadeExplosion>());
    for (RigidBody* rb : getComponentsInChildren<RigidBody>()) rigids.push_back(rb->handle<RigidBody>());
    startRoutine(ignitionRoutine());
}

Routine CasseteBomb::ignitionRoutine() {
    // Taken before the wait, so the blast stays centred where the bomb was when the routine began.
    const Vec3 pos = transform().position();
    if (!IgnitionAnim.empty())
        if (Object* fx = scene().instantiate(IgnitionAnim, pos, kQuatIdentity)) destroy(*fx, kIgnitionSeconds);
    for (const Handle<GrenadeExplosion>& h : grenades)
        if (GrenadeExplosion* g = h.get()) g->ignitorDelay = random().range(0.f, 1.f);
    co_await nextFixedStep();
    for (const Handle<RigidBody>& h : rigids)
        if (RigidBody* rb = h.get()) rb->addExplosionForce(kScatterImpulse, pos, random().range(8.f, 10.f), 0.f, ForceMode::Impulse);
}

void CasseteBomb::describe(TypeBuilder<CasseteBomb>& t) { t.field("IgnitionAnim", &CasseteBomb::IgnitionAnim); }

}  // namespace zs
