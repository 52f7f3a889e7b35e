// Emission counts, cycles, emission control and collisions of one emitter.
#include "engine/render/ParticleSimulation.h"

#include <gtest/gtest.h>

namespace zs {
namespace {

// The one-value constructor fills the diagonal, giving the identity matrix: the emitter stays at
// the origin, unrotated.
const Mat4 kAtOrigin{1.f};

/// Runs `seconds` at 60 steps a second.
void run(ParticleSimulation& sim, float seconds, const ParticleCollisionQuery& q = {}) {
    // Rounding keeps the step count right when the float product lands just under a whole number:
    // 0.4 s must give 24 steps, where truncation could give 23.
    int steps = int(std::lround(seconds * 60.f));
    for (int i = 0; i < steps; ++i) sim.simulate(1.f / 60.f, kAtOrigin, q);
}

TEST(ParticleSimulation, EmitsByRateAndBurstsOverACycle) {
    struct Case {
        const char* name;
        float rate;
        std::vector<ParticleBurst> bursts;
        float seconds;
        int expected;
    };
    // Expected counts add rate times time to the bursts already due. The last row gives 10 * 1 + 4
    // + 6 = 20; in the third row 0.5 s ends before the burst at 0.8 s.
    const Case cases[] = {
        {"rate only", 30.f, {}, 1.f, 30},
        {"burst at start", 0.f, {{0.f, 12}}, 0.5f, 12},
        {"burst mid-cycle not yet due", 0.f, {{0.8f, 5}}, 0.5f, 0},
        {"rate and two bursts", 10.f, {{0.f, 4}, {0.25f, 6}}, 1.f, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ParticleSimulation sim;
        sim.settings.rateOverTime = c.rate;
        sim.settings.bursts = c.bursts;
        // Ten seconds outlasts every case, so nothing dies and the live count equals the number
        // emitted.
        sim.settings.startLifetime = {10.f, 10.f};
        sim.play();
        run(sim, c.seconds);
        EXPECT_NEAR(sim.particleCount(), c.expected, 1);
    }
}

TEST(ParticleSimulation, OneShotCycleEndsThenDiesOut) {
    ParticleSimulation sim;
    sim.settings.looping = false;
    sim.settings.duration = 0.5f;
    sim.settings.rateOverTime = 40.f;
    sim.settings.startLifetime = {0.3f, 0.3f};
    sim.play();
    run(sim, 0.4f);
    EXPECT_TRUE(sim.isEmitting());
    run(sim, 0.2f);
    EXPECT_FALSE(sim.isEmitting());
    EXPECT_TRUE(sim.isAlive()) << "particles from the end of the cycle still live";
    EXPECT_NEAR(sim.particleCount(), 8, 1);  // born in the last 0.2 s of the cycle
    // This reaches 1.0 s. The last birth was at about 0.5 s and life is 0.3 s, so the simulation
    // has been empty since about 0.8 s.
    run(sim, 0.4f);
    EXPECT_EQ(sim.particleCount(), 0);
    EXPECT_FALSE(sim.isAlive());
    sim.play();  // a finished one-shot starts a new cycle
    run(sim, 0.25f);
    EXPECT_NEAR(sim.particleCount(), 10, 1);
}

TEST(ParticleSimulation, LoopingRestartsBurstsEachCycle) {
    ParticleSimulation sim;
    sim.settings.duration = 1.f;
    sim.settings.rateOverTime = 0.f;
    // Bursts fall at 0.5, 1.5 and 2.5 s, well away from the cycle ends, so the count is exactly 3
    // * 3 = 9. The long lifetime keeps all of them countable.
    sim.settings.bursts = {{0.5f, 3}};
    sim.settings.startLifetime = {100.f, 100.f};
    sim.play();
    run(sim, 3.f);
    EXPECT_EQ(sim.particleCount(), 9);
}

TEST(ParticleSimulation, EmissionSwitchAndStopAndCap) {
    ParticleSimulation sim;
    sim.settings.rateOverTime = 60.f;
    sim.settings.startLifetime = {5.f, 5.f};
    sim.settings.maxParticles = 50;
    sim.play();
    run(sim, 0.5f);
    EXPECT_EQ(sim.particleCount(), 30);
    sim.setEmitting(false);
    run(sim, 0.5f);
    EXPECT_EQ(sim.particleCount(), 30) << "no new ones, old ones live on";
    sim.setEmitting(true);
    // Two seconds would add 120 to the 30 already there, so the cap of 50 decides. The whole test
    // lasts 3.1 s, less than the 5 s lifetime, so no particle ages out.
    run(sim, 2.f);
    EXPECT_EQ(sim.particleCount(), 50) << "capped";
    sim.stop();
    run(sim, 0.1f);
    EXPECT_EQ(sim.particleCount(), 50) << "stop lets particles fade";
    sim.stop(true);
    EXPECT_EQ(sim.particleCount(), 0);
}

TEST(ParticleSimulation, ColourAndSizeFollowLife) {
    ParticleSimulation sim;
    sim.settings.startColor = {1.f, 0.5f, 0.f, 1.f};
    sim.settings.lifeStartColor = {1.f, 1.f, 1.f, 1.f};
    sim.settings.lifeEndColor = {1.f, 1.f, 1.f, 0.f};
    sim.settings.startSize = {0.4f, 0.4f};
    sim.settings.endSizeScale = 3.f;
    sim.settings.startLifetime = {1.f, 1.f};
    // Without play() the rate adds nothing, so this is the one particle, and it still ages as the
    // simulation steps.
    sim.emit(1, kAtOrigin);
    run(sim, 0.5f);
    std::vector<Billboard> sprites;
    sim.appendBillboards(sprites);
    ASSERT_EQ(sprites.size(), 1u);
    // At half life alpha is halfway from 1 to 0, green stays 0.5 * 1, and the size scale is
    // halfway from 1 to 3, so 0.4 * 2 = 0.8.
    EXPECT_NEAR(sprites[0].color.a, 0.5f, 0.02f);
    EXPECT_NEAR(sprites[0].color.g, 0.5f, 1e-4f);
    EXPECT_NEAR(sprites[0].size, 0.8f, 0.02f);
}

TEST(ParticleSimulation, CollisionsReportTheTargetAndBounce) {
    ParticleSimulation sim;
    sim.settings.shape = ParticleShape::Point;
    sim.settings.startSpeed = {0.f, 0.f};
    sim.settings.gravityModifier = 1.f;
    sim.settings.startLifetime = {5.f, 5.f};
    sim.settings.collision = true;
    sim.settings.bounce = 0.5f;
    // A floor at y = -1 owned by target 42.
    ParticleCollisionQuery floor = [](const Vec3& a, const Vec3& b) -> std::optional<ParticleHit> {
        // A hit needs a downward crossing, which also keeps the divisor above zero. From y = -0.9
        // to -1.1, t is 0.1 / 0.2 = 0.5.
        if (a.y >= -1.f && b.y < -1.f) {
            float t = (a.y + 1.f) / (a.y - b.y);
            return ParticleHit{a + (b - a) * t, kVec3Up, 42};
        }
        return std::nullopt;
    };
    sim.emit(1, kAtOrigin);
    int hits = 0;
    for (int i = 0; i < 36; ++i) {  // 0.6 s: one fall of a metre, one bounce
        sim.simulate(1.f / 60.f, kAtOrigin, floor);
        // Hits are summed after each step, so a list that kept old hits would push the total above
        // 1.
        for (const ParticleHit& h : sim.collisions()) {
            EXPECT_EQ(h.target, 42u);
            ++hits;
        }
    }
    EXPECT_EQ(hits, 1);
    ASSERT_EQ(sim.particleCount(), 1);
    EXPECT_GE(sim.particles()[0].position.y, -1.f) << "never passes through";

    sim.settings.lifetimeLoss = 1.f;  // a hit kills
    sim.clear();
    sim.emit(1, kAtOrigin);
    // Lifetime is still 5 s, so age alone cannot empty the simulation within this second.
    run(sim, 1.f, floor);
    EXPECT_EQ(sim.particleCount(), 0);
}

}  // namespace
}  // namespace zs
