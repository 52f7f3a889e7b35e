// The explosives as templates, every peer making its own copies:
//   "grenade": the hand grenade the survivor throws (a body that flies and bounces, a 4-second
//              fuse, the blast sound, "fx_grenade_explosion" as its effect);
//   "cluster_bomb": the airstrike's bomb, eight contact bomblets that scatter and go off where
//              they land ("fx_airstrike_explosion"), with the ignition flash "fx_cluster_ignition";
//   "redeemer_bomb": the redeemer's falling bomb;
//   "fx_grenade_explosion", "fx_airstrike_explosion": flash, fireball, smoke and the push that
//              throws ragdolls and loose limbs about (the airstrike's also has its own roar).
#pragma once

#include <array>
#include <string_view>

namespace zs {

class Engine;

class ExplosiveTemplates {
public:
    static constexpr std::string_view kGrenade = "grenade";
    static constexpr std::string_view kClusterBomb = "cluster_bomb";
    static constexpr std::string_view kRedeemerBomb = "redeemer_bomb";
    static constexpr std::string_view kGrenadeBlast = "fx_grenade_explosion";
    static constexpr std::string_view kAirstrikeBlast = "fx_airstrike_explosion";
    static constexpr std::string_view kClusterIgnition = "fx_cluster_ignition";
    /// Bomblets in one cluster bomb.
    static constexpr int kBomblets = 8;

    /// Registers the templates (after the models they are built from; replaces the plain
    /// "grenade" model template).
    static void registerTemplates(Engine& engine);
};

}  // namespace zs
