/*
 * Draws many values from generators with fixed seeds and checks bounds, coverage, unit lengths and
 * repeatability. Integer ranges leave out the second argument while float ranges include both
 * ends, so the two are tested apart. The fixed seeds make the statistical checks come out the same
 * on every run.
 */
#include "engine/core/Random.h"

#include <gtest/gtest.h>

#include <set>

namespace zs {
namespace {

TEST(Random, IntegerRangesExcludeTheUpperEnd) {
    struct Case {
        int a, b, lo, hi;  // every result within [lo, hi]
    };
    // The first argument stays included when the bounds are reversed: range(10, 0) gives 1 to 10.
    // Equal bounds return that value instead of an empty range.
    const Case cases[] = {{0, 10, 0, 9}, {-5, 5, -5, 4}, {3, 4, 3, 3}, {7, 7, 7, 7}, {10, 0, 1, 10}};
    Random r(7);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "range(" << c.a << ", " << c.b << ")");
        std::set<int> seen;
        // With at most ten possible values, 2000 draws make a missed one practically impossible.
        for (int i = 0; i < 2000; ++i) {
            int v = r.range(c.a, c.b);
            ASSERT_GE(v, c.lo);
            ASSERT_LE(v, c.hi);
            seen.insert(v);
        }
        EXPECT_EQ(seen.size(), static_cast<size_t>(c.hi - c.lo + 1));  // every value reachable
    }
}

TEST(Random, FloatRangesIncludeBothEnds) {
    Random r(3);
    EXPECT_EQ(r.range(2.5f, 2.5f), 2.5f);
    float lo = 1.f, hi = 0.f;
    for (int i = 0; i < 20000; ++i) {
        float v = r.range(-1.f, 1.f);
        ASSERT_GE(v, -1.f);
        ASSERT_LE(v, 1.f);
        lo = std::min(lo, v);
        hi = std::max(hi, v);
        float u = r.value();
        ASSERT_GE(u, 0.f);
        ASSERT_LE(u, 1.f);
    }
    EXPECT_LT(lo, -0.99f);
    EXPECT_GT(hi, 0.99f);
    // The ends themselves come up: value() has 2^24 steps including 0 and 1.
    Random ends(11);
    bool sawOne = false, sawZero = false;
    // One end is expected about once in 16.8 million draws, so 60 million give some 3.6 hits for
    // each; the loop stops once both have been seen.
    for (int i = 0; i < 60000000 && !(sawOne && sawZero); ++i) {
        float u = ends.value();
        sawOne |= u == 1.f;
        sawZero |= u == 0.f;
    }
    EXPECT_TRUE(sawOne);
    EXPECT_TRUE(sawZero);
}

TEST(Random, GeometricSamplesStayInShape) {
    Random r(5);
    for (int i = 0; i < 1000; ++i) {
        EXPECT_LE(glm::length(r.insideUnitSphere()), 1.f + 1e-6f);
        EXPECT_LE(glm::length(r.insideUnitCircle()), 1.f + 1e-6f);
        EXPECT_NEAR(glm::length(r.onUnitSphere()), 1.f, 1e-5f);
        EXPECT_NEAR(glm::length(r.rotationUniform()), 1.f, 1e-5f);
    }
}

TEST(Random, SeedRepeatsTheSequence) {
    Random a(99), b(99), c(100);
    bool differs = false;
    for (int i = 0; i < 100; ++i) {
        uint32_t x = a.next();
        EXPECT_EQ(x, b.next());
        // Two seeds may agree on a single draw, so one difference in 100 is enough.
        differs |= x != c.next();
    }
    EXPECT_TRUE(differs);
    a.seed(99);
    b.seed(99);
    EXPECT_EQ(a.range(0, 1000000), b.range(0, 1000000));
}

}  // namespace
}  // namespace zs
