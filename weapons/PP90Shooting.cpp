/*
 * Runs automatic fire as a routine that lives while the weapon is enabled. Each pass either waits
 * a physics step or fires and sleeps for the rest of the interval. An empty magazine hands over to
 * reloadRoutine, which runs beside the loop, with isReloading keeping the loop from starting
 * another.
 */
#include "weapons/PP90Shooting.h"

#include "engine/core/Log.h"
#include "engine/render/ParticleSystem.h"
#include "net/NetView.h"
#include "player/ZPlayerInput.h"

namespace zs {

void PP90Shooting::describe(TypeBuilder<PP90Shooting>& t) {
    t.inherit<GunShootingBase>();
    t.handles("MSG_Reloading", &PP90Shooting::MSG_Reloading);
}

void PP90Shooting::awake() { Init(); }

void PP90Shooting::onEnable() {
    GunShootingBase::onEnable();
    startRoutine(fireLoop());
}

void PP90Shooting::onDisable() {
    // Stopping the routines also skips the end of reloadRoutine, so its flag has to be cleared
    // here or the empty weapon would never reload again.
    stopAllRoutines();
    // An interrupted reload has used its magazine; the next hold in hand starts a new one.
    isReloading = false;
    setPoof(false);
    GunShootingBase::onDisable();
}

void PP90Shooting::MSG_Reloading() {
    Log::info("MSG_Reloading");
    startRoutine(reloadRoutine());
}

Routine PP90Shooting::fireLoop() {
    while (true) {
        ZPlayerInput* in = playerInput();
        if (forbidden()) {
            co_await nextFixedStep();
        } else if (in && in->GetButton("Fire1")) {
            t = tickerClock();
            shotStep();
            // With a fireRate of 0.1 s and a shot that took 0.004 s, the wait is 0.096 s, so shots
            // stay 0.1 s apart.
            co_await waitRealSeconds(fireRate - (tickerClock() - t));
        } else {
            setPoof(false);
            setShootAnim(false);
            co_await nextFixedStep();
        }
    }
}

void PP90Shooting::shotStep() {
    if (forbidden()) return;
    if (currentAmmo > 0) {
        setPoof(true);
        PlayShootSound();
        ShootCast();
        ShotEffects();
        setShootAnim(true);
        return;
    }
    setPoof(false);
    setShootAnim(false);
    // The trigger may stay held through the whole reload, and each pass of the loop arrives here
    // again.
    if (isReloading) return;
    startRoutine(reloadRoutine());
    if (NetView* view = netView.get(); view && view->isMine()) view->rpc("RPC_Reloading", RpcTarget::Others, {Value(cartridges)});
}

Routine PP90Shooting::reloadRoutine() {
    // The magazine stays at 0 until the wait ends, which blocks firing in the meantime.
    currentAmmo = 0;
    isReloading = true;
    setShootAnim(false);
    // Only the local human spends magazines: a replica or a bot always reloads a full one.
    const bool spends = countsAmmo();
    // With no magazines left the wait passes without sound or animation and the weapon stays
    // empty.
    if (spends && cartridges <= 0) {
        co_await waitSeconds(reloadTime);
    } else {
        // The magazine goes in as the reload ends.
        PlayReload();
        if (spends) cartridges -= 1;
        setReloadAnim(true);
        co_await waitSeconds(reloadTime);
        setReloadAnim(false);
        currentAmmo = ammoInCartidge;
        // The flag is shared by the whole peer, so a replica's or bot's reload must leave it
        // alone.
        if (countsAmmo()) shared(engine()).forbidShoot = false;
    }
    isReloading = false;
    co_await nextFixedStep();
}

void PP90Shooting::setPoof(bool on) {
    if (ParticleSystem* p = poofSfx.get(); p && p->emissionEnabled() != on) p->setEmissionEnabled(on);
}

}  // namespace zs
