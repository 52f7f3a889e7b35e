#include "engine/audio/Spatialization.h"

#include <algorithm>
#include <cmath>

namespace zs {

namespace {
// Balance law: the centre is full in both ears; a side fades the other ear out.
StereoGains balance(float pan) {
    pan = std::clamp(pan, -1.f, 1.f);
    return {std::min(1.f, 1.f - pan), std::min(1.f, 1.f + pan)};
}
// A source straight to one side is still heard faintly in the far ear, as in a room.
constexpr float kMaxSpatialPan = 0.75f;
}  // namespace

float distanceAttenuation(float distance, float minDistance, float maxDistance, AudioRolloffMode mode) {
    if (!std::isfinite(distance)) return 0.f;
    float lo = std::max(minDistance, 1e-4f);
    float hi = std::max(maxDistance, lo);
    if (distance <= lo) return 1.f;
    if (mode == AudioRolloffMode::Linear) {
        return hi > lo ? std::clamp((hi - distance) / (hi - lo), 0.f, 1.f) : 0.f;
    }
    return lo / std::min(distance, hi);
}

StereoGains spatialGains(const SpatialSettings& s, const Vec3& sourcePosition, const ListenerPose& listener) {
    float volume = std::clamp(s.volume, 0.f, 1.f);
    float blend = std::clamp(s.spatialBlend, 0.f, 1.f);
    StereoGains flat = balance(s.panStereo);
    StereoGains placed{0.f, 0.f};
    if (blend > 0.f) {
        Vec3 offset = sourcePosition - listener.position;
        float distance = glm::length(offset);
        float attenuation = distanceAttenuation(distance, s.minDistance, s.maxDistance, s.rolloff);
        float pan = 0.f;
        if (distance > 1e-4f) pan = (glm::inverse(listener.rotation) * (offset / distance)).x * kMaxSpatialPan;
        StereoGains ears = balance(pan);
        placed = {ears.left * attenuation, ears.right * attenuation};
    }
    return {volume * (flat.left + (placed.left - flat.left) * blend),
            volume * (flat.right + (placed.right - flat.right) * blend)};
}

}  // namespace zs
