// The sniper rifle: one ray per press at the weapon's own rate; its code (50) makes the zombies'
// damage model pass the bullet on through every zombie in line.
#pragma once

#include "weapons/PressTriggerGun.h"

namespace zs {

class SniperShooting : public PressTriggerGun {
public:
    static void describe(TypeBuilder<SniperShooting>& t);

protected:
    Variant variant() const override { return {1, true, false}; }
};

}  // namespace zs
