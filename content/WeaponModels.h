// Models of the ten weapons of the weapon table, as templates "weapon_<name>" ("weapon_sniper",
// ...). A model's root is named after the weapon, with the grip at its origin and the barrel
// along +z; child "Muzzle" marks the barrel's tip (where flashes and bullets start) and child
// "SupportHand" the place of the other hand. Parts are merged per material, a few draws each.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace zs {

class Engine;
class Object;
class Scene;

class WeaponModels {
public:
    /// Names of the weapon table, in its order.
    static constexpr std::array<std::string_view, 10> kWeaponNames = {
        "sniper", "minigun", "flamer", "shotgun", "rifle", "pp90", "revolver", "pistole", "desert", "trusty44"};

    /// "weapon_" + name.
    static std::string templateName(std::string_view weapon);
    /// Builds the model of `weapon` in `scene`; nullptr (and an error line) for an unknown name.
    static Object* build(Scene& scene, std::string_view weapon);
    /// Adds the ten templates to the engine.
    static void registerTemplates(Engine& engine);
};

}  // namespace zs
