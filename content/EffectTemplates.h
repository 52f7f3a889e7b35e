// Particle effects as templates. Every effect sprays along its object's forward axis (+z), so
// code that creates one "facing v" turns it to look along v.
//
//   blood:  "fx_blood_entry", "fx_blood_head", "fx_blood_exit" (short sprays), "fx_blood_burst"
//           (large burst, removes itself), "fx_blood_fountain" (a jet that keeps flowing for a
//           few seconds, removes itself), "fx_blood_limb" (limb spray), "fx_blood_gore" (chunks),
//           "fx_blood_spatter" (a wide mist), "fx_blood_stump" (a wound pumping in spurts for a
//           while, then removes itself)
//   fire:   "fx_fire" (looping flames with a warm point light), "fx_smoke" (looping smoke),
//           "fx_campfire" (logs, flames, embers, smoke and light), "fx_explosion" (removes itself)
//   guns:   "fx_muzzle_flash", and "fx_impact_<surface>" for each surface name ("fx_impact_metal"
//           sparks, "fx_impact_wood" splinters, "fx_impact_water" splash, dust for the rest)
#pragma once

#include "engine/render/ParticleSystem.h"

#include <string>
#include <vector>

namespace zs {

class Engine;

class EffectTemplates {
public:
    /// Every effect template name.
    static std::vector<std::string> names();
    static void registerTemplates(Engine& engine);
    /// A one-off burst of `count` particles at the emitter's start, fading from `from` to `to`:
    /// what the blasts, sparks and flashes of the content kit start from.
    static ParticleSettings singleBurst(int count, ParticleRange life, ParticleRange speed, ParticleRange size,
                                        const Color& from, const Color& to);
};

}  // namespace zs
