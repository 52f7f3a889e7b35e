// A pick-up lying in the level or dropped by a zombie: on its trigger collider (tagged
// "weaponLut"), whose parent is the pick-up removed when a survivor takes it. It spins about its
// own up axis; the survivor's LutPickup reads what it gives.
#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/TypeBuilder.h"

#include <cstdint>
#include <string>

namespace zs {

class LutWeapon : public Component {
public:
    /// What a pick-up gives.
    enum LutType : int32_t { kWeapon = 0, kAmmo = 1, kMedical = 2, kArmor = 3 };

    /// Fields "weaponName", "slot", "lutType", "lutAmount", "rotationSpeed".
    static void describe(TypeBuilder<LutWeapon>& t);
    void update() override;

    /// Weapon-table name and index of a weapon pick-up.
    std::string weaponName = "none";
    int32_t slot = -1;
    int32_t lutType = kWeapon;
    /// Health or armour points given.
    float lutAmount = 25.f;
    /// Degrees per second.
    float rotationSpeed = 180.f;
};

}  // namespace zs
