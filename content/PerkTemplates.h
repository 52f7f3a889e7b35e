// The perk bar's content: the redeemer's rocket ("redeemer_rocket": a missile with a flame
// trail and a light, flying down onto the point it faces) and explosion ("redeemer_explosion":
// a huge flash, fireballs, a shock ring and light), the survivor's glow (a shell round the body
// lit by the timed perks), the four perk sounds made at start-up ("perk_redeemer_pre",
// "perk_fear", "perk_fire_bullets", "perk_undead"), the gauge (a circular fill with "NN%" or
// "READY", which is also the on-screen perk button) and the centred panel of six perk buttons.
#pragma once

#include "engine/core/Math.h"

#include <string_view>

namespace zs {

class Engine;
class Object;
class PerksProcessor;
class Scene;
class Transform;

class PerkTemplates {
public:
    static constexpr std::string_view kRedeemerRocket = "redeemer_rocket";
    static constexpr std::string_view kRedeemerExplosion = "redeemer_explosion";

    /// Registers the rocket and explosion templates and adds the perk sounds to the engine's
    /// clip library (when it has one).
    static void registerTemplates(Engine& engine);
    /// Adds the perk bar to the survivor `root`: its PerksProcessor (next to the NetView), the
    /// glow round `body`, the aim point and the crosshair it hides.
    static PerksProcessor& addPerks(Scene& scene, Object& root, Object& body, Object& aim, Object& crosshair);
    /// Builds the gauge and the perk panel under the HUD canvas `hud` and binds them to `perks`.
    static void addPerkBar(Scene& scene, Transform& hud, PerksProcessor& perks);
};

}  // namespace zs
