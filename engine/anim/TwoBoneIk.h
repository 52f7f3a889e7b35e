// Two-bone inverse kinematics (upper arm, forearm, hand): the rotations that bring the chain's
// end to a goal while the elbow keeps bending in its current plane.
#pragma once

#include "engine/core/Math.h"

namespace zs {

/// World-space rotations to pre-multiply onto the upper and lower bones' world rotations
/// (upper' = upperDelta * upper; lower' = lowerDelta * lower, where lowerDelta already carries
/// the upper bone's turn).
struct TwoBoneIkResult {
    Quat upperDelta = kQuatIdentity;
    Quat lowerDelta = kQuatIdentity;
};

/// Solves for joints at a (shoulder), b (elbow), c (hand) reaching toward `goal` with
/// `weight` in [0, 1]. Out-of-reach goals stretch the arm straight toward them. `bendHint` picks
/// the bend plane when the arm is straight (the direction the elbow should point).
TwoBoneIkResult solveTwoBoneIk(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& goal,
                               float weight, const Vec3& bendHint = kVec3Down);

}  // namespace zs
