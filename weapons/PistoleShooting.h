// A pistol or revolver: one ray per press, the trigger free again after the player's
// semi-automatic rate; slot-0 weapons show the shot by the additive recoil in the ray cast.
#pragma once

#include "weapons/PressTriggerGun.h"

namespace zs {

class PistoleShooting : public PressTriggerGun {
public:
    static void describe(TypeBuilder<PistoleShooting>& t);

protected:
    Variant variant() const override { return {1, false, false}; }
    float shotInterval() const override;
};

}  // namespace zs
