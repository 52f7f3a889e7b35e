// The pump shotgun: fourteen pellets per press, each with its own spread, one sound and one
// round; the pump sounds after each shot.
#pragma once

#include "weapons/PressTriggerGun.h"

namespace zs {

class ShotgunShooting : public PressTriggerGun {
public:
    static void describe(TypeBuilder<ShotgunShooting>& t);

protected:
    Variant variant() const override { return {kPellets, true, true}; }
};

}  // namespace zs
