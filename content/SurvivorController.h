// The survivor's animator controller. Layer 0 "Base Layer": root-motion locomotion picked by
// "InputMagnitude", "Horizontal" and "Vertical" (idle; walks and runs in eight directions, so
// strafing and walking backward read in both camera views), turning on the spot when the aim
// swings far round in the behind-the-shoulder view, "SprintLoop" left on "SprintEnd",
// "Rifle_FallingLoop" while "IsFalling", the grenade throw on "IsGrenade", hit reactions on
// "IsHit1" picked by "HitVariant", the melee kick on "IsMelee" and death on "IsDead" (which
// switches the animator off once the body lies still). Layer 1 "UpperBody" (torso, arms, head):
// the rifle hold, its flinch and the weapon switch; the aim angles twist it through
// SurvivorAimPose. Layer 2 "Shoot" and layer 3 "Reload" add the recoil
// ("Rifle_ShootLoop_Additive" while "IsShoot") and the reload ("Rifle_Reload_2" while
// "IsReload") on top.
#pragma once

#include "engine/anim/AnimatorController.h"

#include <memory>
#include <string_view>

namespace zs {

class SurvivorController {
public:
    static constexpr std::string_view kBaseLayer = "Base Layer";
    static constexpr std::string_view kUpperLayer = "UpperBody";
    static constexpr std::string_view kShootLayer = "Shoot";
    static constexpr std::string_view kReloadLayer = "Reload";
    /// Locomotion thresholds: an axis beyond kMoveThreshold moves that way; beyond
    /// kRunThreshold on either axis the survivor runs (the stick's walk is 0.2, its run 1).
    static constexpr float kMoveThreshold = 0.1f;
    static constexpr float kRunThreshold = 0.6f;

    /// Shared by every survivor.
    static std::shared_ptr<const AnimatorController> controller();
};

}  // namespace zs
