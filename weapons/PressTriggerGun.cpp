/*
 * Starts one routine per press, which either reloads or fires, and holds isBusy until it ends.
 * Subclasses supply the ray count, flags and interval.
 */
#include "weapons/PressTriggerGun.h"

#include "player/ZPlayerInput.h"

namespace zs {

void PressTriggerGun::describe(TypeBuilder<PressTriggerGun>& t) { t.inherit<GunShootingBase>(); }

void PressTriggerGun::start() { Init(); }

void PressTriggerGun::update() {
    // A press while busy is dropped, not queued.
    if (forbidden() || isBusy) return;
    ZPlayerInput* in = playerInput();
    if (in && in->GetButtonDown("Fire1")) startRoutine(shotRoutine());
}

void PressTriggerGun::onDisable() {
    stopAllRoutines();
    // A stopped routine cannot clear this itself, and the trigger would stay locked.
    isBusy = false;
    GunShootingBase::onDisable();
}

Routine PressTriggerGun::shotRoutine() {
    const Variant v = variant();
    isBusy = true;
    // A press on an empty magazine only reloads; firing takes another press. With no magazines
    // left it just holds the trigger for reloadTime.
    if (currentAmmo <= 0) {
        setShootAnim(false);
        if (cartridges > 0) {
            // The magazine goes in as the reload begins: an interrupted reload has refilled it.
            PlayReload();
            currentAmmo = ammoInCartidge;
            cartridges -= 1;
            setReloadAnim(true);
            co_await waitSeconds(reloadTime);
            setReloadAnim(false);
            if (v.reloadClearsForbid && countsAmmo()) shared(engine()).forbidShoot = false;
        } else {
            co_await waitSeconds(reloadTime);
        }
    } else {
        PlayShootSound();
        // Each ray is cast separately, while sound and effects run once per shot.
        for (int i = 0; i < v.rays; ++i) ShootCast();
        ShotEffects();
        if (v.shootAnim) setShootAnim(true);
        co_await waitSeconds(shotInterval());
        setShootAnim(false);
    }
    isBusy = false;
    setShootAnim(false);
}

}  // namespace zs
