// A hand grenade or an airstrike bomblet: explodes once, after a 4-second fuse from its creation
// or, for contact exploders, `ignitorDelay` after its first collision. The blast shows the
// explosion effect, plays the grenade's sound, hides the grenade and tells every root object with
// a collider in `radius` on the layers `lm`: the object message "GrenadeExplosion"(position) for
// grenades (zombies and survivors decide what it does), a direct AirstrikeExplosion on zombies for
// airstrike bomblets. The hidden grenade is removed 3 seconds later.
#pragma once

#include "engine/core/Handle.h"
#include "engine/core/Routine.h"
#include "engine/scene/Component.h"
#include "engine/scene/TypeBuilder.h"

#include <cstdint>
#include <string>

namespace zs {

class AudioSource;

class GrenadeExplosion : public Component {
public:
    /// Seconds from creation to the blast of a fused (not contact) grenade.
    static constexpr float kFuseSeconds = 4.f;
    /// Seconds the explosion effect stays.
    static constexpr float kEffectSeconds = 6.f;
    /// Seconds the hidden grenade lingers after its blast.
    static constexpr float kLingerSeconds = 3.f;

    /// Fields "particleSfx", "lm", "contactExploder", "radius", "ignitorDelay", "isArstrike".
    static void describe(TypeBuilder<GrenadeExplosion>& t);
    /// Fetches the sound and lights the fuse (unless this is a contact exploder).
    void start() override;
    /// The first contact of a contact exploder starts its blast `ignitorDelay` later.
    void onCollisionEnter(const Collision& collision) override;

    /// Starts the blast `delay` seconds from now; nothing when one has already been started.
    void startExplosion(float delay);

    // ---- template fields --------------------------------------------------------------------
    /// Explosion effect template (empty: no effect).
    std::string particleSfx;
    /// The object's audio source, played at the blast (found at start).
    Handle<AudioSource> soundSfx;
    /// Layers the blast searches.
    uint32_t lm = 0xffffffffu;
    bool contactExploder = false;
    float radius = 10.f;
    float ignitorDelay = 0.f;
    /// Airstrike bomblet: zombies get AirstrikeExplosion, nothing else is told.
    bool isArstrike = false;

    // ---- state ----------------------------------------------------------------------------------
    /// The blast has been started.
    bool runOnce = false;

private:
    Routine explosionRoutine(float delay);
    void blast();
};

}  // namespace zs
