#include "zombies/ZAttackTrigger.h"

#include "engine/anim/Animator.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Layers.h"
#include "engine/scene/Object.h"
#include "player/AttackHandler.h"

namespace zs {

void ZAttackTrigger::describe(TypeBuilder<ZAttackTrigger>&) {}

void ZAttackTrigger::start() {
    if (auto* a = getComponentInParent<Animator>()) animObj = a->handle<Animator>();
}

void ZAttackTrigger::onTriggerEnter(Collider& c) {
    static const int playerLayer = Layers::defaults().nameToLayer("Player");
    Animator* a = animObj.get();
    if (c.object().layer() != playerLayer || !a || !a->getBool("Attack")) return;
    // A volume of something else on the survivors' layer has no health to take the blow.
    if (auto* health = c.object().getComponentInParent<AttackHandler>()) health->toGetHit(a->object().handle());
}

}  // namespace zs
