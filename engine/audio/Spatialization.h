// How loud a source is in each ear: distance rolloff between min and max distance, and a
// left/right balance from where the source lies in the listener's frame, blended with the
// source's 2D settings by its spatial blend. Pure functions; AudioSource applies them per frame.
#pragma once

#include "engine/core/Math.h"

namespace zs {

enum class AudioRolloffMode {
    /// Inverse distance: full volume within minDistance, min/d beyond, held from maxDistance on.
    Logarithmic,
    /// Straight from full volume at minDistance to silence at maxDistance.
    Linear,
};

struct StereoGains {
    float left = 1.f;
    float right = 1.f;
};

/// Where the listener is and which way it faces (x of its rotation is its right ear).
struct ListenerPose {
    Vec3 position;
    Quat rotation;
};

/// The spatial settings of one source.
struct SpatialSettings {
    float volume = 1.f;
    /// -1 full left .. 1 full right, for the 2D part.
    float panStereo = 0.f;
    /// 0 plays as 2D (no distance, no direction), 1 fully positioned.
    float spatialBlend = 0.f;
    float minDistance = 1.f;
    float maxDistance = 500.f;
    AudioRolloffMode rolloff = AudioRolloffMode::Logarithmic;
};

/// The rolloff factor in 0..1 at `distance`.
float distanceAttenuation(float distance, float minDistance, float maxDistance, AudioRolloffMode mode);

/// Final per-ear gains of a source at `sourcePosition` heard by `listener`.
StereoGains spatialGains(const SpatialSettings& settings, const Vec3& sourcePosition, const ListenerPose& listener);

}  // namespace zs
