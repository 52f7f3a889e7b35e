// The survivor's weapons: the WeaponManager on the survivor's root and the ten weapon objects of
// the weapon table, in table order, held in the right palm (hidden until the inventory puts one
// in hand). Each carries its model, its left-hand grip "LHandIK", its firing component with the
// values that make it feel like itself, two audio sources, the impact handler, a shell ejector
// and (automatic weapons) barrel smoke. Also the effect templates only the guns use:
// "fx_tracer" (a bright streak along a fired ray) and "fx_fire_bullet" (the burning impact of
// the fire-bullets perk).
#pragma once

#include <string_view>

namespace zs {

class Engine;
class HumanoidRig;
class Object;
class PlayerMovement;
class Scene;

class SurvivorWeapons {
public:
    static constexpr std::string_view kTracer = "fx_tracer";
    static constexpr std::string_view kFireBullet = "fx_fire_bullet";

    /// Adds the WeaponManager to `root` and builds the ten weapon objects on `rig`'s right palm.
    static void build(Scene& scene, Object& root, HumanoidRig& rig, PlayerMovement& pm);
    static void registerTemplates(Engine& engine);
};

}  // namespace zs
