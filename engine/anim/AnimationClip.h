// A procedural animation clip: per-bone pose offsets as functions of normalised time, plus the
// root motion the clip carries. Clips are built by template code and shared between controllers.
#pragma once

#include "engine/core/Math.h"

#include <functional>
#include <string>
#include <vector>

namespace zs {

/// A bone's pose relative to its bind pose: local rotation = bind * rotation, local position =
/// bind + position.
struct BoneOffset {
    Quat rotation = kQuatIdentity;
    Vec3 position = kVec3Zero;
};

/// One animated bone of a clip.
struct BoneChannel {
    std::string bone;  ///< bone (object) name in the skeleton
    /// Pose at a normalised time in [0, 1]; called once per evaluated state and frame, so it
    /// must not allocate.
    std::function<BoneOffset(float normalizedTime)> sample;
};

/// The clip definition. Fill the fields and share it through std::shared_ptr<const AnimationClip>.
struct AnimationClip {
    std::string name;
    float length = 1.f;  ///< seconds for normalised time 0 -> 1 at speed 1; must be > 0
    bool loop = true;    ///< a looping clip wraps; a one-shot holds its last pose past 1
    /// Root velocity in the character's own axes (units per second at speed 1); what root motion
    /// moves the body by while the clip plays.
    Vec3 rootVelocity = kVec3Zero;
    /// Root angular velocity, Euler degrees per second about the character's axes (y turns).
    Vec3 rootAngularVelocity = kVec3Zero;
    std::vector<BoneChannel> channels;

    /// Adds a channel and returns the clip for chaining in template code.
    AnimationClip& channel(std::string bone, std::function<BoneOffset(float)> sample) {
        channels.push_back({std::move(bone), std::move(sample)});
        return *this;
    }
};

}  // namespace zs
