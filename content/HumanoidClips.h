// The humanoid's procedural clips (pose functions of normalised time on the rig's bone names)
// and the controller the builder gives every humanoid: "Idle" and "Walk" states switched by the
// float "Speed" (units per second).
#pragma once

#include "engine/anim/AnimationClip.h"
#include "engine/anim/AnimatorController.h"

#include <memory>

namespace zs {

class HumanoidClips {
public:
    /// Ground speed of the walk clip at speed 1, units per second.
    static constexpr float kWalkSpeed = 1.4f;

    /// One full stride (left and right step) per second, with arm swing, knee bend and a bob.
    static std::shared_ptr<const AnimationClip> walk();
    /// Standing with slow breathing and a little sway.
    static std::shared_ptr<const AnimationClip> idle();
    /// Idle <-> Walk on "Speed"; the walk's playback follows "WalkRate" (1 by default), so a
    /// walker moving at another speed keeps its feet planted.
    static std::shared_ptr<const AnimatorController> controller();
};

}  // namespace zs
