/*
 * Checks the two-bone solver as pure geometry, with no scene or animator. The solver gets three
 * joint positions, a goal and a weight and returns one rotation per bone; the tests turn the bones
 * by these and look at where the elbow and hand end up. Covered are goals within reach, partial
 * weight, a goal too far away and a straight arm that needs a hint.
 */
#include "engine/anim/TwoBoneIk.h"

#include <gtest/gtest.h>

namespace zs {
namespace {

// Shoulder at the origin, elbow bent slightly forward, hand below: a relaxed arm.
struct Arm {
    // The bones are about 0.304 and 0.284 long, so the full reach is about 0.589. The goals in the
    // first test lie between 0.41 and 0.51 from the shoulder.
    Vec3 a{0.f, 0.f, 0.f}, b{0.f, -0.3f, 0.05f}, c{0.f, -0.58f, 0.f};

    // Where the chain ends after applying the solution.
    Vec3 hand(const TwoBoneIkResult& r) const {
        Vec3 elbow = a + r.upperDelta * (b - a);
        // lowerDelta turns the forearm's original direction and is not stacked on upperDelta.
        // Multiplying the two would turn the forearm twice.
        return elbow + r.lowerDelta * (c - b);
    }
    Vec3 elbow(const TwoBoneIkResult& r) const { return a + r.upperDelta * (b - a); }
};

TEST(TwoBoneIk, HandReachesGoalsAndBonesKeepTheirLength) {
    Arm arm;
    const Vec3 goals[] = {{0.2f, -0.3f, 0.3f}, {0.f, 0.1f, 0.4f}, {-0.3f, -0.2f, -0.2f},
                          {0.f, -0.5f, 0.1f}};
    for (const Vec3& g : goals) {
        SCOPED_TRACE(testing::Message() << g);
        TwoBoneIkResult r = solveTwoBoneIk(arm.a, arm.b, arm.c, g, 1.f);
        EXPECT_LT(Distance(arm.hand(r), g), 1e-3f);
        EXPECT_NEAR(Distance(arm.elbow(r), arm.a), Distance(arm.b, arm.a), 1e-4f);
        EXPECT_NEAR(Distance(arm.hand(r), arm.elbow(r)), Distance(arm.c, arm.b), 1e-4f);
    }
}

TEST(TwoBoneIk, WeightAndReachLimitTheSolution) {
    Arm arm;
    TwoBoneIkResult none = solveTwoBoneIk(arm.a, arm.b, arm.c, {0.3f, 0.f, 0.3f}, 0.f);
    EXPECT_LT(Distance(arm.hand(none), arm.c), 1e-6f);

    const Vec3 goal{0.2f, -0.3f, 0.3f};
    TwoBoneIkResult half = solveTwoBoneIk(arm.a, arm.b, arm.c, goal, 0.5f);
    // The weight blends the target position, not the rotations: at 0.5 the hand lands midway
    // between its old place and the goal, at (0.1, -0.44, 0.15).
    EXPECT_LT(Distance(arm.hand(half), (arm.c + goal) * 0.5f), 1e-3f);

    // Beyond reach the arm points straight at the goal at full length.
    const Vec3 far{2.f, 0.f, 0.f};
    TwoBoneIkResult r = solveTwoBoneIk(arm.a, arm.b, arm.c, far, 1.f);
    Vec3 h = arm.hand(r);
    float reach = Distance(arm.a, arm.b) + Distance(arm.b, arm.c);
    EXPECT_NEAR(Magnitude(h), reach, 1e-3f);
    EXPECT_GT(Dot(Normalized(h), kVec3Right), 0.999f);
}

TEST(TwoBoneIk, StraightArmBendsTowardTheHint) {
    Vec3 a{0.f, 0.f, 0.f}, b{0.f, -0.3f, 0.f}, c{0.f, -0.6f, 0.f};
    Vec3 goal{0.f, -0.4f, 0.f};
    // A straight arm defines no bend plane, so the hint supplies it. With bones of 0.3 and a goal
    // 0.4 away, the elbow moves out by sqrt(0.09 - 0.04), about 0.22, toward +z.
    TwoBoneIkResult r = solveTwoBoneIk(a, b, c, goal, 1.f, kVec3Forward);
    Vec3 elbow = a + r.upperDelta * (b - a);
    Vec3 hand = elbow + r.lowerDelta * (c - b);
    EXPECT_LT(Distance(hand, goal), 1e-3f);
    EXPECT_GT(elbow.z, 0.05f);
}

}  // namespace
}  // namespace zs
