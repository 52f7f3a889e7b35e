// The zombie templates "ZMan_mult_mob", "ZFat_mult_mob", "ZSoldier_mult_mob" and
// "ZWoman_mult_mob", created by name over the room, the zombies' loot "ammo_lut" (an
// ammunition box that falls where a zombie dies) and the scene "zombie_lineup" that shows the
// four kinds side by side.
//
// A zombie: the root (NetView first, streaming ZombieManager; ZombieNavAction) holds the compass
// the navigation turns and the body. The body (the humanoid rig, dressed per kind) carries the
// Animator (one of the kind's controller variants, root motion), ZombieLocomotion, the NavAgent,
// RagdollControl_Lite and the blob shadow; ZVisibilityDetect rides on the one-piece skin. Each of
// its sixteen bones has a rigidbody (kinematic while alive) with colliders, tagged "Enemy" on
// layer "Water", jointed to its parent bone by a ConfigurableJoint; the hands carry
// ZAttackTrigger volumes. The loose limbs ride on their bones,
// inactive, jointed to what they hang from; the gore pieces sit in the belly, the flame on the
// chest, the voice's audio source on the head.
#pragma once

#include "content/ZombieLook.h"

#include <array>
#include <string_view>

namespace zs {

class Engine;
class Object;
class Scene;

class ZombieTemplates {
public:
    static constexpr std::array<std::string_view, kZombieKindCount> kTemplateNames = {
        "ZMan_mult_mob", "ZFat_mult_mob", "ZSoldier_mult_mob", "ZWoman_mult_mob"};
    /// What a dead zombie drops (the pick-ups register it: a small ammunition box that falls).
    static constexpr std::string_view kLootTemplate = "ammo_lut";
    /// A scene with the four kinds standing side by side in front of the camera.
    static constexpr std::string_view kLineupScene = "zombie_lineup";
    /// Blood effect template names by `bloods` index: 0 torso entry, 1 head, 2 torso exit,
    /// 3 spatter, 4 large burst, 5 fountain (stays on the wound), 6 limb, 7 spatter, 8 gore.
    static constexpr std::array<std::string_view, 9> kBloods = {
        "fx_blood_entry", "fx_blood_head",     "fx_blood_exit",  "fx_blood_spatter", "fx_blood_burst",
        "fx_blood_stump", "fx_blood_limb",     "fx_blood_spatter", "fx_blood_gore"};
    /// Gore pieces in the belly: the first three stay in place, the rest fly out.
    static constexpr int kLiverCount = 5;

    /// Builds one zombie of `kind` at the origin of `scene` and returns its root.
    static Object& build(Scene& scene, ZombieKind kind);
    static void registerTemplates(Engine& engine);
};

}  // namespace zs
