// The push and the noise of an explosion effect: at start it schedules its own removal, plays one
// of its explosion sounds (never the first of the list) at a slightly random pitch, pushes every
// rigid body within `radius` away from the effect (ragdolls, loose limbs, crates) and sends each
// collider's object and its parents the object message "Damage"(damage).
#pragma once

#include "engine/audio/AudioClip.h"
#include "engine/core/Handle.h"
#include "engine/scene/Component.h"
#include "engine/scene/TypeBuilder.h"

#include <vector>

namespace zs {

class AudioSource;

class explosionForce : public Component {
public:
    /// Fields "radius", "power", "waitTime", "damage".
    static void describe(TypeBuilder<explosionForce>& t);
    void start() override;

    // ---- template fields --------------------------------------------------------------------
    float radius = 5.f;
    float power = 200.f;
    /// Seconds until the effect removes itself.
    float waitTime = 5.f;
    float damage = 150.f;
    /// Index 0 is never drawn (a list of one plays nothing).
    std::vector<AudioClipPtr> explodeSounds;
    /// The object's audio source (the template's; found at start when not set).
    Handle<AudioSource> myaudio;
};

}  // namespace zs
