// Models of the pick-ups and explosives, as templates: "pickup_ammo" (ammunition box),
// "pickup_medkit", "pickup_armor" (vest), "grenade" and "bomb" (a taped charge with a blinking
// light). Each stands on its origin; parts are merged per material.
#pragma once

#include <array>
#include <string_view>

namespace zs {

class Engine;
class Object;
class Scene;

class PickupModels {
public:
    static constexpr std::array<std::string_view, 5> kTemplateNames = {
        "pickup_ammo", "pickup_medkit", "pickup_armor", "grenade", "bomb"};

    /// Builds the model of template `name`; nullptr (and an error line) for an unknown name.
    static Object* build(Scene& scene, std::string_view name);
    static void registerTemplates(Engine& engine);
};

}  // namespace zs
