// The automatic weapons (pp90, rifle, minigun): they fire while "Fire1" is held, one shot per
// `fireRate` of real time, the shot's own time taken off the interval by the ticker clock. An
// empty magazine starts the reload at once and tells the replicas (RPC_Reloading to Others,
// relayed to the weapons as "MSG_Reloading"), whose magazines never empty by firing.
#pragma once

#include "engine/core/Handle.h"
#include "engine/core/Routine.h"
#include "weapons/GunShootingBase.h"

namespace zs {

class ParticleSystem;

class PP90Shooting : public GunShootingBase {
public:
    static void describe(TypeBuilder<PP90Shooting>& t);
    /// Initialises at creation, so the ticker runs from the weapon's first appearance.
    void awake() override;
    void onEnable() override;
    void onDisable() override;

    /// The owner's reload, relayed to a replica: the replica shows it and pauses its fire.
    void MSG_Reloading();

    /// Smoke from the barrel while firing; none for weapons without it.
    Handle<ParticleSystem> poofSfx;
    /// Ticker time at which the current shot began, seconds.
    float t = 0.f;
    bool isReloading = false;

private:
    Routine fireLoop();
    Routine reloadRoutine();
    void shotStep();
    void setPoof(bool on);
};

}  // namespace zs
