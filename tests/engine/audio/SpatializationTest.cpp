/*
 * Checks the distance curve alone, then the stereo gains that combine it with volume, spatial
 * blend and the side the source lies on. Pose and settings are plain values passed to each call,
 * so no scene or mixer is needed.
 */
#include "engine/audio/Spatialization.h"

#include <gtest/gtest.h>

namespace zs {
namespace {

TEST(Spatialization, RolloffCurves) {
    struct Case { const char* name; AudioRolloffMode mode; float distance; float expected; };
    // Every row uses min 2 and max 40. Logarithmic is min / distance, so 4 gives 2 / 4 = 0.5;
    // linear is (40 - distance) / 38, so 21 gives 19 / 38 = 0.5.
    const Case cases[] = {
        {"log inside min", AudioRolloffMode::Logarithmic, 0.5f, 1.f},
        {"log at 2 min", AudioRolloffMode::Logarithmic, 4.f, 0.5f},
        {"log at 10 min", AudioRolloffMode::Logarithmic, 20.f, 0.1f},
        {"log held past max", AudioRolloffMode::Logarithmic, 500.f, 2.f / 40.f},
        {"linear inside min", AudioRolloffMode::Linear, 1.f, 1.f},
        {"linear halfway", AudioRolloffMode::Linear, 21.f, 0.5f},
        {"linear at max", AudioRolloffMode::Linear, 40.f, 0.f},
        {"linear past max", AudioRolloffMode::Linear, 90.f, 0.f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(distanceAttenuation(c.distance, 2.f, 40.f, c.mode), c.expected, 1e-5f);
    }
}

TEST(Spatialization, GainsFollowBlendDistanceAndSide) {
    ListenerPose listener{{0.f, 0.f, 0.f}, kQuatIdentity};
    SpatialSettings s{.volume = 0.8f, .spatialBlend = 1.f, .minDistance = 1.f, .maxDistance = 100.f};
    StereoGains near = spatialGains(s, {0.f, 0.f, 1.f}, listener);
    StereoGains far = spatialGains(s, {0.f, 0.f, 10.f}, listener);
    EXPECT_NEAR(near.left, 0.8f, 1e-5f);
    // The settings name no rolloff mode, so 0.8 * 1 / 10 = 0.08 also pins the default to the
    // logarithmic curve; linear would give about 0.73.
    EXPECT_NEAR(far.left, 0.08f, 1e-5f);
    EXPECT_NEAR(far.left, far.right, 1e-5f);  // straight ahead
    StereoGains right = spatialGains(s, {5.f, 0.f, 0.f}, listener);
    EXPECT_GT(right.right, right.left * 3.f);
    // Turn the listener round: the same source is now on its left.
    ListenerPose turned{{0.f, 0.f, 0.f}, AngleAxis(180.f, kVec3Up)};
    StereoGains mirrored = spatialGains(s, {5.f, 0.f, 0.f}, turned);
    // A half turn swaps the ears.
    EXPECT_NEAR(mirrored.left, right.right, 1e-4f);
    // 2D ignores the position entirely.
    s.spatialBlend = 0.f;
    StereoGains flat = spatialGains(s, {500.f, 0.f, 0.f}, listener);
    EXPECT_NEAR(flat.left, 0.8f, 1e-5f);
    EXPECT_NEAR(flat.right, 0.8f, 1e-5f);
}

}  // namespace
}  // namespace zs
