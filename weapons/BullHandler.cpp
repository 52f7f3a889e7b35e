/*
 * Looks up the layer number once at start, then climbs from a touched collider on that layer to
 * the character's animator and plays its hit state.
 */
#include "weapons/BullHandler.h"

#include "engine/anim/Animator.h"
#include "engine/core/Random.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "zombies/RagdollControl_Lite.h"

namespace zs {

void BullHandler::describe(TypeBuilder<BullHandler>&) {}

void BullHandler::start() { waterLayer_ = Physics(scene()).layers().nameToLayer("Water"); }

void BullHandler::onTriggerEnter(Collider& other) {
    if (waterLayer_ < 0 || other.object().layer() != waterLayer_) return;
    auto* ragdoll = other.getComponentInParent<RagdollControl_Lite>();
    Animator* a = ragdoll ? ragdoll->animController.get() : nullptr;
    if (!a) return;
    // Set before the fade, so the hit state starts with the new value.
    a->setFloat("hitRandom", static_cast<float>(random().range(-1, 1)));
    a->crossFadeInFixedTime("HitFrontal", 0.f);
}

}  // namespace zs
