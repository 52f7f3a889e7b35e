// The firearms that fire once per press of "Fire1" (pistols, shotgun, sniper rifle): one shot
// routine that reloads when the magazine is empty, fires `rays` rays with one sound, and holds
// the trigger for the variant's interval.
#pragma once

#include "engine/core/Routine.h"
#include "weapons/GunShootingBase.h"

namespace zs {

class PressTriggerGun : public GunShootingBase {
public:
    static void describe(TypeBuilder<PressTriggerGun>& t);
    void start() override;
    void update() override;
    void onDisable() override;

    /// A shot or reload routine is running.
    bool isBusy = false;

protected:
    /// How a press becomes a shot in each firing class.
    struct Variant {
        int rays = 1;
        /// The `isShootAnim` bool goes true for the interval.
        bool shootAnim = true;
        /// A reload of the local human clears the peer's "no shooting" flag.
        bool reloadClearsForbid = false;
    };
    virtual Variant variant() const = 0;
    /// Scaled seconds the trigger stays busy after a shot.
    virtual float shotInterval() const { return fireRate; }

private:
    Routine shotRoutine();
};

}  // namespace zs
