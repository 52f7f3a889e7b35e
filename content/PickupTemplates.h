// The pick-ups as the level places them and zombies drop them, and the survivor's own pick-up
// trigger:
//   "lut_ammo" (an olive ammunition box under an amber glow), "lut_medkit" (a white case with a
//   red cross under a green glow), "lut_armor" (a vest under a blue glow), "lut_weapon_<name>"
//   for each weapon of the table (the weapon's model under a white glow); each spins on the
//   spot. The zombies' loot template (ZombieTemplates::kLootTemplate) becomes a small
//   ammunition pick-up that falls and rolls before it can be taken.
//   addSurvivorTrigger: the "PickupTrigger" child of the survivor's body with LutPickup, and the
//   "CLEAR THE AREA FIRST" sign above the head that a barrier shows.
#pragma once

#include <string>
#include <string_view>

namespace zs {

class Engine;
class Object;
class Scene;

class PickupTemplates {
public:
    static constexpr std::string_view kAmmo = "lut_ammo";
    static constexpr std::string_view kMedkit = "lut_medkit";
    static constexpr std::string_view kArmor = "lut_armor";
    /// Health or armour points of a level's kit or vest.
    static constexpr float kMedkitAmount = 50.f;
    static constexpr float kArmorAmount = 50.f;
    static constexpr std::string_view kWarningText = "CLEAR THE AREA FIRST";

    /// "lut_weapon_" + weapon-table name.
    static std::string weaponTemplate(std::string_view weapon);
    /// Registers the pick-ups, the zombies' loot among them.
    static void registerTemplates(Engine& engine);
    /// Gives the survivor whose moving body is `body` its pick-up trigger.
    static void addSurvivorTrigger(Scene& scene, Object& body);
};

}  // namespace zs
