/*
 * Drives the clock with made-up frame lengths and checks how many fixed steps each frame asks for
 * and which time is reported inside and outside a step.
 */
#include "engine/core/Time.h"

#include <gtest/gtest.h>

namespace zs {
namespace {

TEST(Time, FixedStepsFollowScaledTime) {
    struct Case {
        const char* name;
        float scale, frame;
        int frames, steps;  // fixed steps expected over `frames` frames
    };
    // A fixed step is 0.02 s, so one second gives 50. The tiny scale adds up to only 0.001 s over
    // 100 s, and three capped hitches yield about a third of a second each.
    const Case cases[] = {
        {"60 fps", 1.f, 1.f / 60.f, 60, 50},
        {"half speed", 0.5f, 1.f / 60.f, 60, 25},
        {"paused", 0.f, 1.f / 60.f, 60, 0},
        {"tiny scale", 0.00001f, 1.f / 60.f, 6000, 0},
        {"hitches are capped", 1.f, 2.f, 3, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Time t;
        t.setTimeScale(c.scale);
        int steps = 0;
        for (int i = 0; i < c.frames; ++i) steps += t.beginFrame(c.frame);
        EXPECT_NEAR(steps, c.steps, 1);
        EXPECT_EQ(t.frameCount(), c.frames);
        EXPECT_LE(t.deltaTime(), Time::kMaximumDeltaTime);
        // Unscaled time counts the full 2 s of a hitch, unaffected by scale or cap.
        EXPECT_NEAR(t.unscaledTime(), c.frame * c.frames, 1e-3);
    }
}

TEST(Time, DeltaInsideFixedStepIsTheFixedStep) {
    Time t;
    t.beginFrame(0.05f);
    EXPECT_FLOAT_EQ(t.deltaTime(), 0.05f);
    t.beginFixedStep();
    EXPECT_FLOAT_EQ(t.deltaTime(), 0.02f);
    EXPECT_FLOAT_EQ(t.time(), 0.02f);
    t.endFixedStep();
    EXPECT_FLOAT_EQ(t.time(), 0.05f);
    t.setTimeScale(-3.f);  // refused: treated as paused
    EXPECT_EQ(t.timeScale(), 0.f);
    t.beginFrame(-1.f);  // a clock going backwards is a zero frame
    EXPECT_EQ(t.unscaledDeltaTime(), 0.f);
}

}  // namespace
}  // namespace zs
