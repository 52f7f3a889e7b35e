/*
 * Implements the motion, vector and rotation helpers that are too long to sit inline. The
 * functions keep no state; the damping ones carry theirs in the caller's velocity. Several guards
 * answer degenerate input, such as a zero-length axis, with zero or identity. Angles are in
 * degrees and become radians around the GLM and trigonometry calls, except in the vector
 * RotateTowards, which takes radians.
 */
#include "engine/core/Math.h"

#include <algorithm>

namespace zs {

float SmoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime,
                 float maxSpeed) {
    smoothTime = std::max(0.0001f, smoothTime);
    float omega = 2.f / smoothTime;
    float x = omega * deltaTime;
    // Approximates e^-x without std::exp. With smoothTime 0.5 and deltaTime 0.1, omega is 4, x is
    // 0.4 and this is about 0.670; starting at rest from 0 toward 10, output is then about 0.62
    // and velocity about 10.7.
    float exp = 1.f / (1.f + x + 0.48f * x * x + 0.235f * x * x * x);
    float change = current - target;
    float originalTo = target;
    float maxChange = maxSpeed * smoothTime;
    // Caps the distance the spring feels, and so its speed. target then becomes a nearer point,
    // while originalTo keeps the real one for the overshoot test.
    change = Clamp(change, -maxChange, maxChange);
    target = current - change;
    float temp = (velocity + omega * change) * deltaTime;
    velocity = (velocity - omega * temp) * exp;
    float output = target + (change + temp) * exp;
    // Never overshoot the target.
    if ((originalTo - current > 0.f) == (output > originalTo)) {
        output = originalTo;
        velocity = deltaTime > 0.f ? (output - originalTo) / deltaTime : 0.f;
    }
    return output;
}

float SmoothDampAngle(float current, float target, float& velocity, float smoothTime,
                      float deltaTime, float maxSpeed) {
    // Moves target to its nearest equivalent: from 350 toward 10 it becomes 370. The result is not
    // wrapped back below 360.
    target = current + DeltaAngle(current, target);
    return SmoothDamp(current, target, velocity, smoothTime, deltaTime, maxSpeed);
}

Vec3 SmoothDamp(const Vec3& current, const Vec3& target, Vec3& velocity, float smoothTime,
                float deltaTime, float maxSpeed) {
    smoothTime = std::max(0.0001f, smoothTime);
    float omega = 2.f / smoothTime;
    float x = omega * deltaTime;
    float exp = 1.f / (1.f + x + 0.48f * x * x + 0.235f * x * x * x);
    Vec3 change = current - target;
    Vec3 originalTo = target;
    float maxChange = maxSpeed * smoothTime;
    change = ClampMagnitude(change, maxChange);
    Vec3 to = current - change;
    Vec3 temp = (velocity + omega * change) * deltaTime;
    velocity = (velocity - omega * temp) * exp;
    Vec3 output = to + (change + temp) * exp;
    if (Dot(originalTo - current, output - originalTo) > 0.f) {
        output = originalTo;
        velocity = deltaTime > 0.f ? (output - originalTo) / deltaTime : kVec3Zero;
    }
    return output;
}

Vec3 MoveTowards(const Vec3& current, const Vec3& target, float maxDistance) {
    Vec3 d = target - current;
    float dist = glm::length(d);
    // The zero test matters for a negative maxDistance, which moves away from target and would
    // divide by zero here.
    if (dist <= maxDistance || dist == 0.f) return target;
    return current + d / dist * maxDistance;
}

Vec3 ClampMagnitude(const Vec3& v, float maxLength) {
    float sq = SqrMagnitude(v);
    if (sq > maxLength * maxLength && sq > 0.f) return v / std::sqrt(sq) * maxLength;
    return v;
}

// Dividing by the squared length lets onNormal have any length. One shorter than 1e-5 gives zero,
// so ProjectOnPlane then returns v unchanged.
Vec3 Project(const Vec3& v, const Vec3& onNormal) {
    float sq = Dot(onNormal, onNormal);
    if (sq < kEpsilon * kEpsilon) return kVec3Zero;
    return onNormal * (Dot(v, onNormal) / sq);
}

Vec3 ProjectOnPlane(const Vec3& v, const Vec3& planeNormal) { return v - Project(v, planeNormal); }

// Expects a unit normal; it is not normalised here.
Vec3 Reflect(const Vec3& direction, const Vec3& normal) {
    return direction - 2.f * Dot(normal, direction) * normal;
}

Vec3 Scale(const Vec3& a, const Vec3& b) { return a * b; }

float Angle(const Vec3& from, const Vec3& to) {
    float denom = std::sqrt(SqrMagnitude(from) * SqrMagnitude(to));
    if (denom < 1e-15f) return 0.f;
    // Rounding can push the ratio just past 1, where acos gives NaN.
    float d = Clamp(Dot(from, to) / denom, -1.f, 1.f);
    return std::acos(d) * kRad2Deg;
}

float SignedAngle(const Vec3& from, const Vec3& to, const Vec3& axis) {
    float a = Angle(from, to);
    float s = Dot(axis, Cross(from, to));
    return s < 0.f ? -a : a;
}

float Angle(const Vec2& from, const Vec2& to) {
    float denom = std::sqrt(glm::dot(from, from) * glm::dot(to, to));
    if (denom < 1e-15f) return 0.f;
    float d = Clamp(glm::dot(from, to) / denom, -1.f, 1.f);
    return std::acos(d) * kRad2Deg;
}

float SignedAngle(const Vec2& from, const Vec2& to) {
    float a = Angle(from, to);
    float s = from.x * to.y - from.y * to.x;
    return s < 0.f ? -a : a;
}

Vec3 RotateTowards(const Vec3& current, const Vec3& target, float maxRadians, float maxMagnitude) {
    float lc = Magnitude(current), lt = Magnitude(target);
    if (lc < kEpsilon || lt < kEpsilon) return MoveTowards(current, target, maxMagnitude);
    Vec3 dc = current / lc, dt = target / lt;
    float angle = std::acos(Clamp(Dot(dc, dt), -1.f, 1.f));
    float len = MoveTowards(lc, lt, maxMagnitude);
    if (angle < kEpsilon) return dt * len;
    float step = std::min(angle, maxRadians);
    Vec3 axis = Cross(dc, dt);
    // Matching directions have returned above, so a vanishing axis means opposite ones, and any
    // perpendicular axis will do.
    if (SqrMagnitude(axis) < 1e-12f) {
        axis = std::fabs(dc.y) < 0.99f ? Cross(dc, kVec3Up) : Cross(dc, kVec3Right);
    }
    Quat r = glm::angleAxis(step, glm::normalize(axis));
    return (r * dc) * len;
}

Quat Euler(float x, float y, float z) {
    Quat qx = glm::angleAxis(x * kDeg2Rad, kVec3Right);
    Quat qy = glm::angleAxis(y * kDeg2Rad, kVec3Up);
    Quat qz = glm::angleAxis(z * kDeg2Rad, kVec3Forward);
    return qy * qx * qz;
}

static float wrap360(float deg) {
    float r = std::fmod(deg, 360.f);
    if (r < 0.f) r += 360.f;
    // Adding 360 to a tiny negative angle can round to 360 itself, so values this close become 0.
    if (r >= 360.f - 1e-4f) r = 0.f;
    return r;
}

Vec3 EulerAngles(const Quat& qIn) {
    Quat q = glm::normalize(qIn);
    // Rotation matrix of q; with R = Ry * Rx * Rz: m[2][1] (row 1, col 2) = -sin(x).
    glm::mat3 m = glm::mat3_cast(q);
    // glm is column-major: m[col][row].
    float r12 = m[2][1];
    float sx = Clamp(-r12, -1.f, 1.f);
    float x = std::asin(sx);
    float y, z;
    // Within about 0.8 degrees of straight up or down, both arguments of each atan2 shrink toward
    // zero and y and z can't be told apart. Euler(90, 30, 10) comes back as about (90, 20, 0), the
    // same rotation.
    if (std::fabs(sx) < 0.9999f) {
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {
        // Gimbal lock: put the whole twist into y.
        y = std::atan2(-m[0][2], m[0][0]);
        z = 0.f;
    }
    return {wrap360(x * kRad2Deg), wrap360(y * kRad2Deg), wrap360(z * kRad2Deg)};
}

Quat AngleAxis(float degrees, const Vec3& axis) {
    Vec3 a = Normalized(axis);
    if (SqrMagnitude(a) == 0.f) return kQuatIdentity;
    return glm::angleAxis(degrees * kDeg2Rad, a);
}

Quat LookRotation(const Vec3& forward, const Vec3& up) {
    Vec3 f = Normalized(forward);
    if (SqrMagnitude(f) == 0.f) return kQuatIdentity;
    Vec3 r = Cross(up, f);
    if (SqrMagnitude(r) < 1e-10f) {
        // forward parallel to up: turn from +z onto forward directly.
        return FromToRotation(kVec3Forward, f);
    }
    r = glm::normalize(r);
    Vec3 u = Cross(f, r);
    glm::mat3 m(r, u, f);  // columns: right, up, forward
    return glm::normalize(glm::quat_cast(m));
}

Quat FromToRotation(const Vec3& from, const Vec3& to) {
    Vec3 a = Normalized(from), b = Normalized(to);
    if (SqrMagnitude(a) == 0.f || SqrMagnitude(b) == 0.f) return kQuatIdentity;
    float d = Dot(a, b);
    if (d > 0.999999f) return kQuatIdentity;
    // For opposite directions both 1 + d and the cross product below fade to zero, so a half turn
    // about a perpendicular axis is used.
    if (d < -0.999999f) {
        Vec3 axis = Cross(kVec3Right, a);
        if (SqrMagnitude(axis) < 1e-6f) axis = Cross(kVec3Up, a);
        return glm::angleAxis(kPi, glm::normalize(axis));
    }
    Vec3 c = Cross(a, b);
    // Normalising this yields the half-angle quaternion: at 90 degrees d is 0 and c has length 1,
    // so w becomes 0.707, the cosine of 45.
    Quat q(1.f + d, c.x, c.y, c.z);
    return glm::normalize(q);
}

float Angle(const Quat& a, const Quat& b) {
    float d = std::fabs(glm::dot(glm::normalize(a), glm::normalize(b)));
    d = std::min(d, 1.f);
    // Angles under about 0.16 degrees read as 0, which lets RotateTowards finish exactly on its
    // goal.
    return d > 1.f - 1e-6f ? 0.f : 2.f * std::acos(d) * kRad2Deg;
}

Quat Slerp(const Quat& a, const Quat& b, float t) { return glm::slerp(a, b, Clamp01(t)); }

Quat Lerp(const Quat& a, const Quat& b, float t) {
    t = Clamp01(t);
    Quat bb = glm::dot(a, b) < 0.f ? -b : b;
    Quat r(a.w + (bb.w - a.w) * t, a.x + (bb.x - a.x) * t, a.y + (bb.y - a.y) * t,
           a.z + (bb.z - a.z) * t);
    return glm::normalize(r);
}

Quat RotateTowards(const Quat& from, const Quat& to, float maxDegrees) {
    float angle = Angle(from, to);
    if (angle == 0.f) return to;
    // Rotations 90 degrees apart with a limit of 30 give t = 1/3. A negative limit is clamped to 0
    // in Slerp, so nothing turns.
    return Slerp(from, to, std::min(1.f, maxDegrees / angle));
}

Quat Normalized(const Quat& q) {
    float l = glm::length(q);
    return l > kEpsilon ? q / l : kQuatIdentity;
}

// Scaling the rotation's columns applies scale along the local axes: a point p maps to position +
// rotation * (scale * p).
Mat4 TRS(const Vec3& position, const Quat& rotation, const Vec3& scale) {
    Mat4 m = glm::mat4_cast(rotation);
    m[0] *= scale.x;
    m[1] *= scale.y;
    m[2] *= scale.z;
    m[3] = Vec4(position, 1.f);
    return m;
}

}  // namespace zs
