#include "engine/core/Log.h"
#include "engine/nav/NavAgent.h"
#include "engine/nav/NavObstacle.h"
#include "engine/nav/NavigationSystem.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"

#include <gtest/gtest.h>

namespace zs {
namespace {

// The yard of NavWorldTest: a wall along z = 0 with a 3 m gap at x in [-1.5, 1.5], and an island
// at x in [40, 50] that no path reaches.
NavBuildInput yard() {
    NavBuildInput in;
    in.addGround(-20.f, -20.f, 20.f, 20.f);
    in.addBox({-20.f, 0.f, -0.5f}, {-1.5f, 3.f, 0.5f}, false);
    in.addBox({1.5f, 0.f, -0.5f}, {20.f, 3.f, 0.5f}, false);
    in.addGround(40.f, -5.f, 50.f, 5.f);
    return in;
}

constexpr float kDt = 1.f / 60.f;
const Vec3 kSouth{-10.f, 0.f, -10.f};
const Vec3 kNorth{-10.f, 0.f, 10.f};

struct NavScene : ::testing::Test {
    Engine engine;
    Scene& scene = engine.scenes().createScene("yard");
    LogCapture log;

    NavScene() {
        Log::setQuiet(true);
        NavSettings s;
        s.cellSize = 0.25f;
        s.tileSize = 32;
        s.buildThreads = 2;
        scene.system<NavigationSystem>().bake(yard(), s);
    }
    ~NavScene() override { Log::setQuiet(false); }

    NavAgent& agentAt(const Vec3& p, const char* name = "Zombie") {
        Object& o = scene.createObject(name);
        o.transform().setPosition(p);
        return o.addComponent<NavAgent>();
    }
    // Runs until the agent has stood still for half a second (at most `seconds`).
    void runUntilStill(NavAgent& a, float seconds = 30.f) {
        int still = 0;
        for (int i = 0; i < int(seconds / kDt) && still < 30; ++i) {
            engine.runFrames(1, kDt);
            still = (Magnitude(a.velocity()) < 0.01f && !a.pathPending()) ? still + 1 : 0;
        }
    }
};

TEST_F(NavScene, AgentReachesItsDestinationAndStopsAtTheStoppingDistance) {
    struct Case {
        const char* name;
        float stoppingDistance;
        bool autoBraking;
        float minLeft, maxLeft;  // remaining distance where it may come to rest
    };
    // Without braking ahead the agent only starts to brake at the stopping point and runs on by
    // up to v^2 / 2a (3.5^2 / 16 = 0.77 m).
    const Case cases[] = {{"zero, braking", 0.f, true, 0.f, 0.1f},
                          {"two metres, braking", 2.f, true, 1.7f, 2.01f},
                          {"two metres, no braking", 2.f, false, 1.1f, 2.01f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NavAgent& a = agentAt(kSouth);
        a.setStoppingDistance(c.stoppingDistance);
        a.setAutoBraking(c.autoBraking);
        ASSERT_TRUE(a.setDestination(kNorth));
        EXPECT_TRUE(a.pathPending());
        engine.runFrames(2, kDt);
        EXPECT_FALSE(a.pathPending());
        EXPECT_TRUE(a.hasPath());
        EXPECT_EQ(a.pathStatus(), NavPathStatus::Complete);
        EXPECT_GT(a.remainingDistance(), Distance(kSouth, kNorth)) << "the wall makes it longer";
        const Vec3 gap{-1.f, 0.f, 0.f};
        EXPECT_LT(Distance(a.steeringTarget(), gap), Distance(kSouth, gap)) << "corners lead to the gap";
        EXPECT_LT(a.steeringTarget().z, 0.5f);

        runUntilStill(a);
        const float left = a.remainingDistance();
        EXPECT_GE(left, c.minLeft);
        EXPECT_LE(left, c.maxLeft);
        const Vec3 rest = a.transform().position();
        EXPECT_GT(rest.z, 5.f) << "it got through the gap";
        engine.runFrames(60, kDt);
        EXPECT_LT(Distance(a.transform().position(), rest), 0.01f) << "and stays stopped";
        EXPECT_TRUE(a.hasPath());
        scene.destroy(a.object());
        engine.runFrames(1, kDt);
    }
}

TEST_F(NavScene, UnreachableOrOffMeshDestinationsLeaveTheAgentSafe) {
    NavAgent& a = agentAt(kSouth);
    // The island exists but is cut off: the agent walks to the nearest reachable point.
    ASSERT_TRUE(a.setDestination({45.f, 0.f, 0.f}));
    runUntilStill(a);
    EXPECT_EQ(a.pathStatus(), NavPathStatus::Partial);
    const Vec3 p = a.transform().position();
    EXPECT_GT(p.x, 17.f);
    EXPECT_LT(p.x, 20.f);
    engine.runFrames(60, kDt);
    EXPECT_LT(Distance(a.transform().position(), p), 0.01f) << "no pacing at the edge";

    // Nowhere near the mesh: refused, and the agent stays where it is.
    EXPECT_FALSE(a.setDestination({0.f, 0.f, 300.f}));
    EXPECT_EQ(a.pathStatus(), NavPathStatus::Invalid);
    EXPECT_FALSE(a.hasPath());
    engine.runFrames(60, kDt);
    EXPECT_LT(Distance(a.transform().position(), p), 0.01f);
}

TEST_F(NavScene, EnableDisableStopAndUpdateFlags) {
    // Enabled half a metre above the ground: placed on the mesh.
    NavAgent& a = agentAt(kSouth + Vec3(0.f, 0.5f, 0.f));
    EXPECT_TRUE(a.isOnNavMesh());
    EXPECT_LT(a.transform().position().y, 0.35f);

    a.setDestination(kNorth);
    engine.runFrames(60, kDt);
    a.setEnabled(false);
    const Vec3 kept = a.transform().position();
    engine.runFrames(30, kDt);
    EXPECT_EQ(a.transform().position(), kept) << "a disabled agent keeps its position";
    EXPECT_FALSE(a.isOnNavMesh());

    a.setEnabled(true);
    a.setDestination(kNorth);
    engine.runFrames(30, kDt);
    a.setIsStopped(true);
    engine.runFrames(60, kDt);
    EXPECT_LT(Magnitude(a.velocity()), 0.01f);
    const Vec3 held = a.transform().position();
    engine.runFrames(30, kDt);
    EXPECT_LT(Distance(a.transform().position(), held), 0.01f);
    a.setIsStopped(false);
    runUntilStill(a);
    EXPECT_LT(a.remainingDistance(), 0.1f) << "resumed to the same destination";

    // Rotation follows the walking direction; with position updates off only nextPosition moves.
    a.setDestination(kNorth + Vec3(10.f, 0.f, 0.f));
    a.setUpdatePosition(false);
    const Vec3 object = a.transform().position();
    engine.runFrames(90, kDt);  // a 135 degree turn at 120 degrees per second
    EXPECT_EQ(a.transform().position(), object);
    EXPECT_GT(a.nextPosition().x, object.x + 1.f);
    const Vec3 walk = Normalized(Vec3(a.velocity().x, 0.f, a.velocity().z));
    EXPECT_GT(Dot(a.transform().forward(), walk), 0.98f);
}

TEST_F(NavScene, RemovedCarvingObstacleOpensTheWayAgain) {
    Object& barrier = scene.createObject("Barrier");
    NavObstacle& ob = barrier.addComponent<NavObstacle>();
    ob.setCarving(true);
    ob.setSize({4.f, 2.f, 1.f});
    NavAgent& a = agentAt(kSouth);
    engine.runFrames(2, kDt);
    a.setDestination(kNorth);
    runUntilStill(a);
    EXPECT_EQ(a.pathStatus(), NavPathStatus::Partial);
    EXPECT_LT(a.transform().position().z, 0.f) << "held on the near side of the barrier";

    ob.destroy(ob);  // the component goes, the object stays
    engine.runFrames(5, kDt);
    runUntilStill(a);  // no new destination: the agent re-paths by itself
    EXPECT_EQ(a.pathStatus(), NavPathStatus::Complete);
    EXPECT_LT(a.remainingDistance(), 0.1f);
}

TEST_F(NavScene, BlockingObstacleIsSteeredAround) {
    // A post that does not carve stays in the mesh; agents walk round it by avoidance.
    Object& post = scene.createObject("Post");
    post.transform().setPosition({-10.f, 0.f, -10.f});
    NavObstacle& ob = post.addComponent<NavObstacle>();
    ob.setShape(NavObstacle::Shape::Capsule);
    ob.setRadius(0.6f);
    NavAgent& a = agentAt({-10.2f, 0.f, -17.f});
    a.setDestination({-10.f, 0.f, -3.f});
    float closest = 1e9f;
    for (int i = 0; i < 60 * 10 && a.remainingDistance() > 0.1f; ++i) {
        engine.runFrames(1, kDt);
        const Vec3 p = a.transform().position();
        closest = std::min(closest, Distance(Vec3(p.x, 0.f, p.z), Vec3(-10.f, 0.f, -10.f)));
    }
    EXPECT_LT(a.remainingDistance(), 0.1f);
    EXPECT_GT(closest, 0.6f + 0.5f - 0.15f) << "went through the post";
    EXPECT_LT(Distance(post.transform().position(), Vec3(-10.f, 0.f, -10.f)), 1e-4f)
        << "pushing agents do not move a post";
}

TEST(NavSceneEmpty, AgentsWithoutAMeshStayPutAndSaySo) {
    Engine engine;
    Scene& scene = engine.scenes().createScene("void");
    LogCapture log;
    Object& o = scene.createObject("Zombie");
    o.transform().setPosition({3.f, 0.f, 3.f});
    NavAgent& a = o.addComponent<NavAgent>();
    EXPECT_FALSE(a.isOnNavMesh());
    EXPECT_TRUE(log.contains("found no navigation mesh"));
    EXPECT_FALSE(a.setDestination({10.f, 0.f, 10.f}));
    engine.runFrames(30, kDt);
    EXPECT_EQ(o.transform().position(), Vec3(3.f, 0.f, 3.f));
}

}  // namespace
}  // namespace zs
