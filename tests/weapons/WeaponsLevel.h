// The level "map_template" offline with the real survivor, as the weapons' cases use it: the
// inventory, the weapon in hand, presses of the survivor's virtual buttons, and the game's own
// zombies placed in front of the survivor.
#pragma once

#include "data/Constants.h"
#include "engine/physics/Physics.h"
#include "engine/scene/Object.h"
#include "engine/scene/Transform.h"
#include "player/ZPlayerInput.h"
#include "tests/zombies/MapLevel.h"
#include "weapons/GunShootingBase.h"
#include "weapons/WeaponManager.h"
#include "zombies/ZombieManager.h"

#include <string>
#include <vector>

namespace zs::test {

/// Weapon-table indices.
enum Weapon : int { kSniper = 0, kMinigun, kFlamer, kShotgun, kRifle, kPP90, kRevolver, kPistole, kDesert, kTrusty44 };

class WeaponsLevel : public MapLevel {
protected:
    WeaponsLevel() {
        stopWaves();
        // The start-up hand-over puts the pistol in hand within 1.3 s.
        seconds(1.5f);
    }

    WeaponManager& manager() { return *survivor()->getComponent<WeaponManager>(); }
    ZPlayerInput& in() { return *survivor()->getComponent<ZPlayerInput>(); }
    Object* weapon(int index) { return manager().weapons[static_cast<size_t>(index)].get(); }
    template <typename T = GunShootingBase> T* gun(int index) { return weapon(index)->getComponent<T>(); }
    /// The weapon objects shown now.
    std::vector<int> activeWeapons() {
        std::vector<int> out;
        for (size_t i = 0; i < manager().weapons.size(); ++i)
            if (manager().weapons[i]->activeSelf()) out.push_back(static_cast<int>(i));
        return out;
    }

    /// Arms `entries` in their slots (as a table received from the owner would).
    void arm(const std::vector<int>& entries) {
        WeaponsClass table;
        for (WPStruct& w : table.wConf) w.en = false;
        for (int e : entries) table.wConf[static_cast<size_t>(e)].en = table.wConf[static_cast<size_t>(e)].avail = true;
        manager().RPC_SetWeapons(Constants::getWeaponsB64(table));
        seconds(1.5f);
    }

    /// Holds `button` for `frames` frames, then releases it for one.
    void press(const char* button, int frames = 1) {
        in().updateButton(button, true);
        engine.runFrames(frames);
        in().updateButton(button, false);
        engine.runFrames(1);
    }

    /// The level direction (flat) from the survivor with the longest free view at chest height.
    Vec3 openDirection() {
        Physics physics(scene());
        const Vec3 from = survivorAt() + 1.3f * kVec3Up;
        Vec3 best = kVec3Forward;
        float longest = -1.f;
        for (int i = 0; i < 16; ++i) {
            const Vec3 d = Euler(0.f, 22.5f * static_cast<float>(i), 0.f) * kVec3Forward;
            auto hit = physics.raycast(from + d * 0.6f, d, 40.f);
            const float free = hit ? hit->distance : 40.f;
            if (free > longest) {
                longest = free;
                best = d;
            }
        }
        return best;
    }
    /// The game's zombie standing at `at`, facing the survivor.
    ZombieManager& zombieAt(const Vec3& at) {
        Vec3 toSurvivor = survivorAt() - at;
        toSurvivor.y = 0.f;
        Object* root = scene().instantiate("ZMan_mult_mob", at, LookRotation(Normalized(toSurvivor), kVec3Up));
        EXPECT_NE(root, nullptr);
        return *root->getComponentInChildren<ZombieManager>(true);
    }
    /// The game's zombie `distance` units away in the open.
    ZombieManager& zombieAhead(float distance) { return zombieAt(survivorAt() + openDirection() * distance); }
    /// Points every firearm's rays straight at `target`, without spread.
    void aimAt(Object& target) {
        for (const Handle<Object>& w : manager().weapons)
            if (auto* g = w->getComponent<GunShootingBase>()) {
                g->aimTarget = target.handle();
                g->weaponPrecision = 0.f;
            }
    }
};

}  // namespace zs::test
