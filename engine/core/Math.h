// The math layer: vectors, quaternions and the helpers the game's rules are written with.
// Axes: x right, y up, z forward; angles in degrees at every game-facing call. The storage types
// are GLM's (aliases), so operators and GLM functions work on them directly.
#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cmath>
#include <ostream>

namespace zs {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;  // constructor order is (w, x, y, z)
using Mat4 = glm::mat4;
using Color = glm::vec4;  // r, g, b, a in 0..1

inline constexpr float kPi = 3.14159265358979323846f;
inline constexpr float kDeg2Rad = kPi / 180.f;
inline constexpr float kRad2Deg = 180.f / kPi;
inline constexpr float kEpsilon = 1e-5f;

inline constexpr Vec3 kVec3Zero{0.f, 0.f, 0.f};
inline constexpr Vec3 kVec3One{1.f, 1.f, 1.f};
inline constexpr Vec3 kVec3Up{0.f, 1.f, 0.f};
inline constexpr Vec3 kVec3Down{0.f, -1.f, 0.f};
inline constexpr Vec3 kVec3Forward{0.f, 0.f, 1.f};
inline constexpr Vec3 kVec3Back{0.f, 0.f, -1.f};
inline constexpr Vec3 kVec3Right{1.f, 0.f, 0.f};
inline constexpr Vec3 kVec3Left{-1.f, 0.f, 0.f};
inline const Quat kQuatIdentity{1.f, 0.f, 0.f, 0.f};

// ---- scalars --------------------------------------------------------------------------------

inline float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
inline int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }
inline float Clamp01(float v) { return Clamp(v, 0.f, 1.f); }
/// Interpolates with t clamped to [0, 1].
inline float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
inline float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
/// Where v lies between a and b, clamped to [0, 1]; 0 when a == b.
inline float InverseLerp(float a, float b, float v) {
    return a != b ? Clamp01((v - a) / (b - a)) : 0.f;
}
/// Moves current toward target by at most maxDelta, never past it.
inline float MoveTowards(float current, float target, float maxDelta) {
    if (std::fabs(target - current) <= maxDelta) return target;
    return current + (target > current ? maxDelta : -maxDelta);
}
/// t wrapped into [0, length).
inline float Repeat(float t, float length) {
    return Clamp(t - std::floor(t / length) * length, 0.f, length);
}
inline float PingPong(float t, float length) {
    t = Repeat(t, length * 2.f);
    return length - std::fabs(t - length);
}
/// Shortest difference between two angles in degrees, in (-180, 180].
inline float DeltaAngle(float current, float target) {
    float d = Repeat(target - current, 360.f);
    if (d > 180.f) d -= 360.f;
    return d;
}
inline float MoveTowardsAngle(float current, float target, float maxDelta) {
    float delta = DeltaAngle(current, target);
    if (-maxDelta < delta && delta < maxDelta) return target;
    return MoveTowards(current, current + delta, maxDelta);
}
inline float LerpAngle(float a, float b, float t) { return a + DeltaAngle(a, b) * Clamp01(t); }
inline bool Approximately(float a, float b) {
    return std::fabs(b - a) < std::fmax(1e-6f * std::fmax(std::fabs(a), std::fabs(b)), 1e-6f * 8.f);
}
inline float Sign(float v) { return v >= 0.f ? 1.f : -1.f; }

/// Critically damped spring toward target (a component engine's SmoothDamp): `velocity` is the
/// caller's state between calls; deltaTime is the frame's time; maxSpeed caps the change rate.
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime,
                 float maxSpeed = INFINITY);
float SmoothDampAngle(float current, float target, float& velocity, float smoothTime,
                      float deltaTime, float maxSpeed = INFINITY);

// ---- vectors --------------------------------------------------------------------------------

inline float Magnitude(const Vec3& v) { return glm::length(v); }
inline float SqrMagnitude(const Vec3& v) { return glm::dot(v, v); }
inline float Distance(const Vec3& a, const Vec3& b) { return glm::length(a - b); }
inline float Dot(const Vec3& a, const Vec3& b) { return glm::dot(a, b); }
inline Vec3 Cross(const Vec3& a, const Vec3& b) { return glm::cross(a, b); }
/// Unit vector, or zero for a vector too short to normalise.
inline Vec3 Normalized(const Vec3& v) {
    float m = glm::length(v);
    return m > kEpsilon ? v / m : kVec3Zero;
}
inline Vec2 Normalized(const Vec2& v) {
    float m = glm::length(v);
    return m > kEpsilon ? v / m : Vec2{0.f, 0.f};
}
inline Vec3 Lerp(const Vec3& a, const Vec3& b, float t) { return a + (b - a) * Clamp01(t); }
inline Vec3 LerpUnclamped(const Vec3& a, const Vec3& b, float t) { return a + (b - a) * t; }
inline Vec2 Lerp(const Vec2& a, const Vec2& b, float t) { return a + (b - a) * Clamp01(t); }
inline Color Lerp(const Color& a, const Color& b, float t) { return a + (b - a) * Clamp01(t); }
Vec3 MoveTowards(const Vec3& current, const Vec3& target, float maxDistance);
Vec3 ClampMagnitude(const Vec3& v, float maxLength);
Vec3 Project(const Vec3& v, const Vec3& onNormal);
Vec3 ProjectOnPlane(const Vec3& v, const Vec3& planeNormal);
Vec3 Reflect(const Vec3& direction, const Vec3& normal);
Vec3 Scale(const Vec3& a, const Vec3& b);
/// Unsigned angle between two vectors in degrees, 0..180; 0 if either is (near) zero.
float Angle(const Vec3& from, const Vec3& to);
/// Angle from `from` to `to` in degrees, -180..180, positive when clockwise seen from the tip of
/// `axis` looking down (a left-handed turn about the axis: right of forward about up is +90).
float SignedAngle(const Vec3& from, const Vec3& to, const Vec3& axis);
float Angle(const Vec2& from, const Vec2& to);
/// 2D signed angle in degrees, positive counter-clockwise (from x toward y).
float SignedAngle(const Vec2& from, const Vec2& to);
Vec3 SmoothDamp(const Vec3& current, const Vec3& target, Vec3& velocity, float smoothTime,
                float deltaTime, float maxSpeed = INFINITY);
/// Rotates `current` toward `target` by at most maxRadians in angle and maxMagnitude in length.
Vec3 RotateTowards(const Vec3& current, const Vec3& target, float maxRadians, float maxMagnitude);

// ---- quaternions ----------------------------------------------------------------------------

/// Rotation from Euler angles in degrees: about z, then x, then y (q = qy * qx * qz).
Quat Euler(float x, float y, float z);
inline Quat Euler(const Vec3& e) { return Euler(e.x, e.y, e.z); }
/// Euler angles in degrees of a rotation, each in [0, 360), inverse of Euler.
Vec3 EulerAngles(const Quat& q);
/// Rotation of `degrees` about `axis` (normalised here).
Quat AngleAxis(float degrees, const Vec3& axis);
/// Rotation whose forward (+z) looks along `forward` with `up` as close to up as possible;
/// identity for a zero forward; when forward is parallel to up, a rotation about the other axes.
Quat LookRotation(const Vec3& forward, const Vec3& up = kVec3Up);
Quat FromToRotation(const Vec3& from, const Vec3& to);
inline Quat Inverse(const Quat& q) { return glm::inverse(q); }
/// Angle between two rotations in degrees, 0..180.
float Angle(const Quat& a, const Quat& b);
/// Spherical interpolation, t clamped.
Quat Slerp(const Quat& a, const Quat& b, float t);
/// Normalised linear interpolation along the shorter arc, t clamped.
Quat Lerp(const Quat& a, const Quat& b, float t);
Quat RotateTowards(const Quat& from, const Quat& to, float maxDegrees);
Quat Normalized(const Quat& q);
inline Vec3 Rotate(const Quat& q, const Vec3& v) { return q * v; }

/// Translation * rotation * scale.
Mat4 TRS(const Vec3& position, const Quat& rotation, const Vec3& scale);

}  // namespace zs

// Printers so test failures show values (GoogleTest picks operator<< up).
namespace glm {
inline std::ostream& operator<<(std::ostream& o, const vec2& v) {
    return o << "(" << v.x << ", " << v.y << ")";
}
inline std::ostream& operator<<(std::ostream& o, const vec3& v) {
    return o << "(" << v.x << ", " << v.y << ", " << v.z << ")";
}
inline std::ostream& operator<<(std::ostream& o, const vec4& v) {
    return o << "(" << v.x << ", " << v.y << ", " << v.z << ", " << v.w << ")";
}
inline std::ostream& operator<<(std::ostream& o, const quat& q) {
    return o << "quat(w " << q.w << ", " << q.x << ", " << q.y << ", " << q.z << ")";
}
}  // namespace glm
