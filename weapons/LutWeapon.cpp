/*
 * Spins the pick-up and exposes its contents to the level data by field name.
 */
#include "weapons/LutWeapon.h"

#include "engine/core/Time.h"
#include "engine/scene/Transform.h"

namespace zs {

// Scaling by the frame time keeps the speed independent of frame rate: 180 degrees per second over
// 0.02 s is 3.6 degrees.
void LutWeapon::update() { transform().rotate(kVec3Up, rotationSpeed * time().deltaTime(), Space::Self); }

void LutWeapon::describe(TypeBuilder<LutWeapon>& t) {
    t.field("weaponName", &LutWeapon::weaponName)
        .field("slot", &LutWeapon::slot)
        .field("lutType", &LutWeapon::lutType)
        .field("lutAmount", &LutWeapon::lutAmount)
        .field("rotationSpeed", &LutWeapon::rotationSpeed);
}

}  // namespace zs
