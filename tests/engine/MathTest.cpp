/*
 * Pins the conventions the vector and quaternion helpers follow: angles in degrees, y up, positive
 * yaw to the right and positive pitch down. Rotations are mostly compared through the vectors they
 * turn, because different Euler triples, or quaternions of opposite sign, can describe the same
 * rotation. The scalar helpers are checked at their limits, and the smoothing is run in both small
 * steps and one very large one.
 */
#include "engine/core/Math.h"

#include <gtest/gtest.h>

using namespace zs;

namespace {
// Compares each component within eps, since rotated vectors carry rounding error. The failure text
// shows both whole vectors, not just the component that differs.
void expectVec(const Vec3& a, const Vec3& b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps) << a << " vs " << b;
    EXPECT_NEAR(a.y, b.y, eps) << a << " vs " << b;
    EXPECT_NEAR(a.z, b.z, eps) << a << " vs " << b;
}
}  // namespace

TEST(Math, EulerTurnsForwardTheGameWay) {
    struct Case { const char* name; Vec3 euler; Vec3 forward; };
    const Case cases[] = {
        {"yaw +90 faces right", {0, 90, 0}, kVec3Right},
        {"yaw -90 faces left", {0, -90, 0}, kVec3Left},
        {"pitch +90 faces down", {90, 0, 0}, kVec3Down},
        {"roll keeps forward", {0, 0, 45}, kVec3Forward},
        {"yaw 180 faces back", {0, 180, 0}, kVec3Back},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        expectVec(Euler(c.euler) * kVec3Forward, c.forward);
    }
}

TEST(Math, EulerOrderIsZThenXThenY) {
    // Roll 90 then pitch 90 then yaw 90: right vector ends pointing down.
    Quat q = Euler(90, 90, 90);
    // The rightmost factor acts first, so this product rolls about z, then pitches about x, then
    // yaws about y.
    Quat manual = AngleAxis(90, kVec3Up) * AngleAxis(90, kVec3Right) * AngleAxis(90, kVec3Forward);
    expectVec(q * kVec3Right, manual * kVec3Right);
    expectVec(q * kVec3Up, manual * kVec3Up);
}

TEST(Math, EulerAnglesRoundTrip) {
    const Vec3 cases[] = {{10, 20, 30}, {0, 270, 0}, {350, 45, 5}, {80, 100, 200}};
    for (auto& e : cases) {
        // The angles may come back as another triple for the same rotation, so the turned forward
        // and up vectors are compared instead. Those two directions fix a rotation completely.
        Vec3 back = EulerAngles(Euler(e));
        expectVec(Euler(back) * kVec3Forward, Euler(e) * kVec3Forward);
        expectVec(Euler(back) * kVec3Up, Euler(e) * kVec3Up);
        EXPECT_GE(back.y, 0.f);
        EXPECT_LT(back.y, 360.f);
    }
    // Angles are reported from 0 up to but not including 360, so -90 comes back as 270.
    expectVec(EulerAngles(Euler(0, -90, 0)), {0, 270, 0}, 1e-3f);
}

TEST(Math, LookRotationAndAngles) {
    expectVec(LookRotation(kVec3Right) * kVec3Forward, kVec3Right);
    // A level direction leaves up unchanged, so looking around adds no roll.
    expectVec(LookRotation({1, 0, 1}) * kVec3Up, kVec3Up);
    EXPECT_NEAR(EulerAngles(LookRotation(kVec3Left)).y, 270.f, 1e-3f);
    // Parallel to up and zero do not blow up.
    expectVec(LookRotation(kVec3Up) * kVec3Forward, kVec3Up);
    expectVec(LookRotation(kVec3Zero) * kVec3Forward, kVec3Forward);

    EXPECT_NEAR(Angle(kVec3Forward, kVec3Right), 90.f, 1e-4f);
    EXPECT_NEAR(SignedAngle(kVec3Forward, kVec3Right, kVec3Up), 90.f, 1e-4f);
    EXPECT_NEAR(SignedAngle(kVec3Forward, kVec3Left, kVec3Up), -90.f, 1e-4f);
    EXPECT_EQ(Angle(kVec3Zero, kVec3Right), 0.f);
    // A stick straight left reads -90 degrees (stick up is forward).
    EXPECT_NEAR(SignedAngle(Vec2{-1, 0}, Vec2{0, 1}), -90.f, 1e-4f);
    EXPECT_NEAR(Angle(Euler(0, 30, 0), Euler(0, 90, 0)), 60.f, 1e-3f);
}

TEST(Math, ScalarHelpers) {
    EXPECT_EQ(MoveTowards(0.f, 10.f, 3.f), 3.f);
    // A full step would reach 12; the move stops at the target.
    EXPECT_EQ(MoveTowards(9.f, 10.f, 3.f), 10.f);
    // Lerp limits the factor 2 to 1, while LerpUnclamped carries on to 20.
    EXPECT_EQ(Lerp(0.f, 10.f, 2.f), 10.f);
    EXPECT_EQ(LerpUnclamped(0.f, 10.f, 2.f), 20.f);
    EXPECT_EQ(Clamp(5, 0, 3), 3);
    // The short way from 350 to 10 crosses zero, giving +20 and not -340.
    EXPECT_NEAR(DeltaAngle(350.f, 10.f), 20.f, 1e-4f);
    EXPECT_NEAR(DeltaAngle(10.f, 350.f), -20.f, 1e-4f);
    expectVec(MoveTowards(kVec3Zero, {10, 0, 0}, 4.f), {4, 0, 0});
}

TEST(Math, SmoothDampReachesTargetWithoutOvershoot) {
    float v = 0.f, x = 0.f;
    float maxSeen = 0.f;
    // 600 steps of 1/60 s make 10 s, more than thirty times the smoothing time of 0.3 s.
    for (int i = 0; i < 600; ++i) {
        x = SmoothDamp(x, 5.f, v, 0.3f, 1.f / 60.f);
        maxSeen = std::max(maxSeen, x);
    }
    EXPECT_NEAR(x, 5.f, 1e-3f);
    EXPECT_LE(maxSeen, 5.f);
    Vec3 vv{};
    // One step of 10 s with a smoothing time of 0.1 s: a frame this long must settle on the target
    // and not become unstable.
    Vec3 p = SmoothDamp(kVec3Zero, {1, 2, 3}, vv, 0.1f, 10.f);
    expectVec(p, {1, 2, 3}, 1e-3f);
}

TEST(Math, QuaternionLerpTakesShortArc) {
    Quat a = Euler(0, 10, 0);
    Quat b = -Euler(0, 50, 0);  // same rotation, opposite sign
    // Blending the raw components would nearly cancel out, since b has the opposite sign. Taking
    // the short arc gives the midpoint of 10 and 50 degrees, which is 30.
    EXPECT_NEAR(Angle(Lerp(a, b, 0.5f), Euler(0, 30, 0)), 0.f, 0.5f);
    EXPECT_NEAR(Angle(Slerp(a, Euler(0, 50, 0), 0.5f), Euler(0, 30, 0)), 0.f, 1e-2f);
}
