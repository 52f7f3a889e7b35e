// Models of the pick-ups and explosives, as templates: "pickup_ammo" (ammunition box),
// "pickup_medkit", "pickup_armor" (vest), "grenade_model" and "bomb" (a taped charge with a
// blinking light). Each stands on its origin; parts are merged per material. They are looks
// only: the live grenade and pick-ups are built on them (ExplosiveTemplates, PickupTemplates).
#pragma once

#include <array>
#include <string_view>

namespace zs {

class Engine;
class Object;
class Scene;

class PickupModels {
public:
    static constexpr std::string_view kGrenadeModel = "grenade_model";
    static constexpr std::array<std::string_view, 5> kTemplateNames = {
        "pickup_ammo", "pickup_medkit", "pickup_armor", kGrenadeModel, "bomb"};

    /// Builds the model of template `name`; nullptr (and an error line) for an unknown name.
    static Object* build(Scene& scene, std::string_view name);
    static void registerTemplates(Engine& engine);
};

}  // namespace zs
