/*
 * Turns trigger contacts into pick-ups, zone notices and a movement clamp. Entering contacts are
 * sorted by tag and name: a pick-up is removed and its gift passed to the survivor's components,
 * while a zone is reported to AttackHandler. A barrier sets the clamp, and either its exit or the
 * watcher routine releases it. The watcher and onTriggerStay share inTriggerCounter, one raising
 * it and the other resetting it.
 */
#include "weapons/LutPickup.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "engine/scene/Object.h"
#include "engine/scene/Transform.h"
#include "player/AttackHandler.h"
#include "player/PlayerMovement.h"
#include "weapons/GunShootingBase.h"
#include "weapons/LutWeapon.h"
#include "weapons/WeaponManager.h"

#include <string_view>

namespace zs {

namespace {

// Case-sensitive substring match, so "barrier_02" counts as a barrier and "Barrier" does not.
bool nameHas(const Collider& c, std::string_view part) { return c.object().name().find(part) != std::string::npos; }

}  // namespace

void LutPickup::start() {
    if (AudioSource* s = getComponent<AudioSource>()) {
        s->spatialBlend = 0.f;
        s->loop = false;
        s->playOnAwake = false;
        aSource = s->handle<AudioSource>();
    }
    pm = Handle<PlayerMovement>(getComponentInParent<PlayerMovement>());
    if (Object* w = mustClearWarning.get()) w->setActive(false);
    // The string must match the name registered in describe.
    invoke("enableZoneLimiter", kZoneLimiterDelay);
}

void LutPickup::enableZoneLimiter() { ignoreZoneLimiter = false; }

void LutPickup::onTriggerEnter(Collider& c) {
    Object& root = transform().root().object();
    if (c.compareTag("weaponLut")) {
        takePickup(c);
    } else if (c.compareTag("limiterTrig")) {
        // An entry ignored during the first 5 seconds is not replayed once zones begin to count.
        if (!ignoreZoneLimiter)
            if (AttackHandler* h = root.getComponent<AttackHandler>()) {
                if (nameHas(c, "deadzone")) h->EnterDeadzone();
                else if (nameHas(c, "proximity")) h->EnterProximity();
            }
    } else if (nameHas(c, "barrier")) {
        if (PlayerMovement* p = pm.get()) p->horizontalClamp = 0.f;
        if (Object* w = mustClearWarning.get()) w->setActive(true);
    }
    startRoutine(barrierWatcher());
}

void LutPickup::takePickup(Collider& c) {
    LutWeapon* lut = c.getComponent<LutWeapon>();
    if (!lut) {
        logWarning("Pick-up ", c.object().name(), " has no LutWeapon; left where it is");
        return;
    }
    // The pick-up goes first, so a second touch in the same step finds nothing to take.
    Transform* parent = c.transform().parent();
    // The parent goes with everything under it; a pick-up without a parent is removed itself.
    Object& gone = parent ? parent->object() : c.object();
    if (gone.isDestroyed()) return;
    // The component is still read below, so this order relies on destroy leaving it readable for
    // the rest of the call.
    destroy(gone);
    if (AudioSource* s = aSource.get(); s && pickupClip) s->playOneShot(pickupClip);

    Object& root = transform().root().object();
    switch (lut->lutType) {
    case LutWeapon::kWeapon:
        if (WeaponManager* wm = root.getComponent<WeaponManager>()) wm->MSG_WeaponPicked(lut->weaponName, lut->slot);
        break;
    case LutWeapon::kAmmo: {
        // The counters go up before the broadcast, so a weapon that handles the message finds them
        // already raised.
        for (int32_t& pending : GunShootingBase::shared(engine()).ammoPicked) pending += 1;
        if (PlayerMovement* p = pm.get()) p->grenadeCount += 1;
        // The weapons hang under the survivor, not under this trigger: the whole survivor hears it.
        root.broadcast("MSG_AmmoPicked");
        break;
    }
    case LutWeapon::kMedical:
        if (AttackHandler* h = root.getComponent<AttackHandler>()) h->LutMedical(lut->lutAmount);
        break;
    case LutWeapon::kArmor:
        if (AttackHandler* h = root.getComponent<AttackHandler>()) h->LutArmor(lut->lutAmount);
        break;
    default:
        logWarning("Pick-up ", c.object().name(), " has an unknown type ", lut->lutType);
        break;
    }
}

void LutPickup::onTriggerStay(Collider& c) {
    // Each contact report puts the count back to 0, which keeps the watcher from releasing the
    // clamp while the survivor stands inside.
    if (nameHas(c, "barrier")) inTriggerCounter = 0;
}

void LutPickup::onTriggerExit(Collider& c) {
    if (nameHas(c, "barrier")) {
        releaseBarrier();
    } else if (c.compareTag("limiterTrig") && !ignoreZoneLimiter) {
        if (AttackHandler* h = transform().root().object().getComponent<AttackHandler>()) {
            if (nameHas(c, "deadzone")) h->LeftDeadzone();
            else if (nameHas(c, "proximity")) h->LeftProximity();
        }
    }
}

// Repeating this is harmless, as it sets fixed values; both the exit and the watcher call it.
void LutPickup::releaseBarrier() {
    if (PlayerMovement* p = pm.get()) p->horizontalClamp = 1.f;
    if (Object* w = mustClearWarning.get()) w->setActive(false);
}

// Frees the survivor even if no exit call arrives. Starting from 0 with no contact, a single
// watcher counts 1 to 5 in steps of 0.1 s and releases on the fifth, after about 0.5 s.
Routine LutPickup::barrierWatcher() {
    while (true) {
        co_await waitSeconds(0.1f);
        inTriggerCounter += 1;
        if (inTriggerCounter > 4) {
            releaseBarrier();
            inTriggerCounter = 0;
            co_return;
        }
    }
}

void LutPickup::describe(TypeBuilder<LutPickup>& t) { t.invokable("enableZoneLimiter", &LutPickup::enableZoneLimiter); }

}  // namespace zs
