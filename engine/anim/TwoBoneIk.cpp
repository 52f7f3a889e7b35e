/*
 * Bends and aims a two-segment chain a-b-c so that c reaches for a goal while both lengths hold.
 * The law of cosines gives the angles at a and b for the wanted a-c distance, then a swing turns
 * that line toward the target. Degenerate input returns the default result.
 */
#include "engine/anim/TwoBoneIk.h"

#include <cmath>

namespace zs {

namespace {

float safeAcos(float v) { return std::acos(Clamp(v, -1.f, 1.f)); }

Quat axisAngleRad(const Vec3& axis, float radians) { return glm::angleAxis(radians, axis); }

}  // namespace

TwoBoneIkResult solveTwoBoneIk(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& goal,
                               float weight, const Vec3& bendHint) {
    TwoBoneIkResult out;
    weight = Clamp01(weight);
    if (weight <= 0.f) return out;
    const Vec3 t = LerpUnclamped(c, goal, weight);

    const float lab = Distance(a, b);
    const float lcb = Distance(b, c);
    if (lab < kEpsilon || lcb < kEpsilon) return out;
    const float eps = 1e-4f * (lab + lcb);
    // Stops just short of a straight arm: with two lengths of 1, a goal 3 away is solved at
    // 1.9998. The lower bound keeps lat from being a zero divisor below.
    const float lat = Clamp(Distance(a, t), eps, lab + lcb - eps);

    const Vec3 ac = Normalized(c - a), ab = Normalized(b - a), ba = Normalized(a - b),
               bc = Normalized(c - b), at = Normalized(t - a);
    if (SqrMagnitude(ac) < 0.5f || SqrMagnitude(at) < 0.5f) return out;

    const float acAb0 = safeAcos(Dot(ac, ab));
    const float baBc0 = safeAcos(Dot(ba, bc));
    const float acAt0 = safeAcos(Dot(ac, at));
    const float acAb1 = safeAcos((lcb * lcb - lab * lab - lat * lat) / (-2.f * lab * lat));
    const float baBc1 = safeAcos((lat * lat - lab * lab - lcb * lcb) / (-2.f * lab * lcb));

    // Bend plane: the arm's current one; a straight arm takes the hint's.
    Vec3 bendAxis = Cross(ac, ab);
    if (SqrMagnitude(bendAxis) < 1e-8f) bendAxis = Cross(ac, bendHint);
    if (SqrMagnitude(bendAxis) < 1e-8f) bendAxis = Cross(ac, kVec3Forward);
    if (SqrMagnitude(bendAxis) < 1e-8f) bendAxis = Cross(ac, kVec3Right);
    bendAxis = Normalized(bendAxis);

    Vec3 swingAxis = Cross(ac, at);
    Quat swing = kQuatIdentity;
    // Opposite directions give no usable cross product, so the half turn borrows the bend axis.
    if (SqrMagnitude(swingAxis) > 1e-10f) swing = axisAngleRad(Normalized(swingAxis), acAt0);
    else if (Dot(ac, at) < 0.f) swing = axisAngleRad(bendAxis, kPi);

    const Quat r0 = axisAngleRad(bendAxis, acAb1 - acAb0);
    const Quat r1 = axisAngleRad(bendAxis, baBc1 - baBc0);
    out.upperDelta = swing * r0;
    // The lower segment also follows the upper's turn, so its delta combines all three rotations,
    // r1 acting first.
    out.lowerDelta = swing * r0 * r1;
    return out;
}

}  // namespace zs
