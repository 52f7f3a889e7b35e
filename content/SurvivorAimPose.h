// Turns the survivor's torso and head toward where it aims: during the body's IK pass it twists
// the spine by the state machine's "HorAimAngle" (yaw) and "VerAimAngle" (pitch), shared out
// over the lower torso, upper torso and head, scaled by the upper-body layer's weight (so a
// grenade throw or death lets go of it). Sits on the body before the hand IK, which then finds
// the weapon where the twist has put it.
#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/TypeBuilder.h"

namespace zs {

class SurvivorAimPose : public Component {
public:
    /// Fields "maxYaw", "maxPitch" (degrees).
    static void describe(TypeBuilder<SurvivorAimPose>& t);
    void onAnimatorIK(int layer) override;

    /// Largest twist; aims further round are left to the body turning.
    float maxYaw = 110.f;
    float maxPitch = 70.f;

private:
    // How far the sprint's turn of the hips toward the stick's direction has faded in (0..1).
    float sprintBlend_ = 0.f;
};

}  // namespace zs
