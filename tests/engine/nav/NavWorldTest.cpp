#include "engine/nav/NavWorld.h"

#include "engine/core/Log.h"
#include "fuzz/nav/NavCacheFuzzInput.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>

namespace zs {
namespace {

namespace fs = std::filesystem;

// A 40 x 40 yard split along z = 0 by a wall with a 3 m gap at x in [-1.5, 1.5], and a 10 x 10
// island 20 m away that no path reaches.
NavBuildInput yard() {
    NavBuildInput in;
    in.addGround(-20.f, -20.f, 20.f, 20.f);
    in.addBox({-20.f, 0.f, -0.5f}, {-1.5f, 3.f, 0.5f}, false);
    in.addBox({1.5f, 0.f, -0.5f}, {20.f, 3.f, 0.5f}, false);
    in.addGround(40.f, -5.f, 50.f, 5.f);
    return in;
}

NavSettings yardSettings() {
    NavSettings s;
    s.cellSize = 0.25f;
    s.tileSize = 32;
    s.buildThreads = 2;
    return s;
}

const Vec3 kSouth{-10.f, 0.f, -10.f};
const Vec3 kNorth{-10.f, 0.f, 10.f};

struct NavYard : ::testing::Test {
    NavWorld world;
    fs::path dir = fs::temp_directory_path() /
                   ("zs-nav-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                    "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::vector<Vec3> corners;

    NavYard() { Log::setQuiet(true); }
    ~NavYard() override {
        std::error_code ec;
        fs::remove_all(dir, ec);
        Log::setQuiet(false);
    }
    fs::path cacheFile() const {
        return dir / NavWorld::cacheFileName(NavWorld::cacheKey(yard(), yardSettings()));
    }
    /// Damaged cache files kept aside.
    std::set<fs::path> keptAside() const {
        std::set<fs::path> out;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(dir, ec))
            if (e.path().filename().string().find(".damaged-") != std::string::npos) out.insert(e.path());
        return out;
    }
    void settle() {
        for (int i = 0; i < 100 && !world.obstaclesUpToDate(); ++i) world.update(0.f);
    }
};

TEST_F(NavYard, PathsGoThroughTheGapAndStopShortOfTheIsland) {
    NavBuildReport r = world.build(yard(), yardSettings());
    ASSERT_TRUE(r.ok);
    EXPECT_FALSE(r.empty);
    EXPECT_FALSE(r.fromCache);

    ASSERT_EQ(world.findPath(kSouth, kNorth, corners), NavPathStatus::Complete);
    ASSERT_GE(corners.size(), 3u) << "the wall forces a detour";
    EXPECT_LT(Distance(corners.back(), kNorth), 0.35f);  // the mesh floats a cell above
    bool throughGap = false;
    for (const Vec3& c : corners) throughGap |= std::abs(c.z) < 1.5f && std::abs(c.x) < 2.f;
    EXPECT_TRUE(throughGap);

    // The island is on the mesh but not connected: the path ends at the closest point this side.
    EXPECT_EQ(world.findPath(kSouth, {45.f, 0.f, 0.f}, corners), NavPathStatus::Partial);
    ASSERT_FALSE(corners.empty());
    EXPECT_GT(corners.back().x, 18.f);
    EXPECT_LT(corners.back().x, 20.1f);

    // Far from any polygon: no path at all.
    EXPECT_EQ(world.findPath(kSouth, {0.f, 0.f, 200.f}, corners), NavPathStatus::Invalid);
    EXPECT_TRUE(corners.empty());

    Vec3 snapped;
    EXPECT_TRUE(world.samplePosition({5.f, 1.f, 5.f}, 2.f, snapped));
    EXPECT_NEAR(snapped.y, 0.f, 0.3f);
    EXPECT_FALSE(world.samplePosition({30.f, 0.f, 0.f}, 2.f, snapped));
}

TEST_F(NavYard, SecondBuildLoadsTheCacheAndDamageIsLoggedAndRebuilt) {
    NavBuildReport first = world.build(yard(), yardSettings(), dir.string());
    ASSERT_TRUE(first.ok);
    ASSERT_TRUE(fs::exists(cacheFile()));
    world.findPath(kSouth, kNorth, corners);
    const std::vector<Vec3> built = corners;

    NavWorld again;
    NavBuildReport second = again.build(yard(), yardSettings(), dir.string());
    EXPECT_TRUE(second.fromCache);
    EXPECT_EQ(second.polygons, first.polygons);
    ASSERT_EQ(again.findPath(kSouth, kNorth, corners), NavPathStatus::Complete);
    EXPECT_EQ(corners, built);

    // Other settings are another key: no stale mesh for a different agent.
    NavSettings wide = yardSettings();
    wide.agentRadius = 1.f;
    EXPECT_FALSE(again.build(yard(), wide, dir.string()).fromCache);

    struct Damage {
        const char* name;
        void (*apply)(const fs::path&);
    };
    const Damage damages[] = {
        {"flipped byte", [](const fs::path& p) {
             std::fstream f(p, std::ios::in | std::ios::out | std::ios::binary);
             f.seekp(200);
             f.put('\x5a');
         }},
        {"cut short", [](const fs::path& p) { fs::resize_file(p, fs::file_size(p) / 2); }},
        {"empty", [](const fs::path& p) { fs::resize_file(p, 0); }},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.name);
        d.apply(cacheFile());
        const auto damagedSize = fs::file_size(cacheFile());
        const std::set<fs::path> keptBefore = keptAside();
        LogCapture log;
        NavWorld w;
        NavBuildReport r = w.build(yard(), yardSettings(), dir.string());
        EXPECT_TRUE(log.contains("is damaged"));
        // The damaged file is kept under its own name, never overwritten by the next one.
        std::set<fs::path> kept = keptAside();
        ASSERT_EQ(kept.size(), keptBefore.size() + 1);
        for (const fs::path& p : keptBefore) kept.erase(p);
        EXPECT_TRUE(log.contains(kept.begin()->string()));
        EXPECT_EQ(fs::file_size(*kept.begin()), damagedSize);
        EXPECT_FALSE(r.fromCache);
        EXPECT_EQ(r.polygons, first.polygons);
        EXPECT_EQ(w.findPath(kSouth, kNorth, corners), NavPathStatus::Complete);
        EXPECT_TRUE(NavWorld().build(yard(), yardSettings(), dir.string()).fromCache)
            << "the rebuild wrote a good file over the damaged one";
    }
}

// Files with a valid checksum whose content an older or faulty build could have written: each
// is refused before Detour sees it, kept aside, and the mesh rebuilt and written afresh.
TEST_F(NavYard, CacheThatPassesTheChecksumButNotTheGridIsKeptAsideAndRebuilt) {
    fs::create_directories(dir);
    const std::string folder = dir.string();
    // A real cache of the fuzzer's geometry: its payload with one field changed stays framed.
    const NavBuildReport first = NavWorld().build(fuzzing::navFuzzGeometry(), fuzzing::navFuzzSettings(), folder);
    const std::string path = folder + "/" + NavWorld::cacheFileName(first.key);
    ASSERT_TRUE(fs::exists(path));
    std::vector<unsigned char> genuine;
    {
        std::ifstream f(path, std::ios::binary);
        genuine.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    }
    const std::vector<unsigned char> payload(genuine.begin() + 16, genuine.end() - 8);
    auto patched = [&](size_t at, float value) {
        std::vector<unsigned char> p = payload;
        std::memcpy(p.data() + at, &value, sizeof value);
        return p;
    };
    auto fromFile = [](const fs::path& p) {
        std::ifstream f(p, std::ios::binary);
        return std::vector<unsigned char>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    };
    struct Case {
        const char* name;  // none: a file of the fuzzer's findings
        std::vector<unsigned char> payload;
    };
    // Offsets into the payload: dtNavMeshParams (orig, tileWidth, ...), then dtTileCacheParams
    // (orig, cs, ...), then the counts and the tiles.
    std::vector<Case> cases = {
        {"tile width of another grid", patched(12, 1e-16f)},
        {"cell size of another grid", patched(28 + 12, 1e-9f)},
        {"origin far away", patched(28 + 8, -4.9e19f)},
        {"first tile moved off the grid", patched(28 + 52 + 8 + 4 + 8, 1e30f)},
    };
    // What the fuzzer found: a cell of a nanometre and an origin at -5e19 that hung the tile
    // cache's update, a tile without detail meshes that a path query read through a null, ...
    for (const auto& e : fs::directory_iterator(fs::path(ZS_SOURCE_DIR) / "fuzz/nav/crashes/nav_cache_fuzzer"))
        cases.push_back({nullptr, fromFile(e.path())});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name ? c.name : "fuzzer finding");
        ASSERT_FALSE(c.payload.empty());
        const std::set<fs::path> keptBefore = keptAside();
        fuzzing::writeNavFuzzCache(folder, c.payload.data(), c.payload.size());
        LogCapture log;
        const NavBuildReport r = fuzzing::exerciseNavFuzzCache(folder);
        EXPECT_TRUE(log.contains("is damaged"));
        EXPECT_FALSE(r.fromCache);
        EXPECT_FALSE(r.empty);
        EXPECT_EQ(keptAside().size(), keptBefore.size() + 1);
        EXPECT_EQ(fromFile(path), genuine) << "the rebuild writes the same file as the first build";
    }
}

TEST_F(NavYard, NothingWalkableGivesAnEmptyMeshThatAgentsCannotJoin) {
    struct Case {
        const char* name;
        NavBuildInput input;
    };
    NavBuildInput walls;
    walls.addBox({0.f, 0.f, 0.f}, {10.f, 5.f, 0.2f}, false);
    NavBuildInput steep;  // a 60 degree ramp
    steep.meshes.push_back({{{0, 0, 0}, {10, 0, 0}, {10, 17.3f, 10}, {0, 17.3f, 10}}, {0, 3, 2, 0, 2, 1}, true});
    const Case cases[] = {{"no geometry", {}}, {"blocking only", walls}, {"too steep", steep}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name ? c.name : "fuzzer finding");
        LogCapture log;
        NavBuildReport r = world.build(c.input, yardSettings(), dir.string());
        EXPECT_TRUE(r.ok);
        EXPECT_TRUE(r.empty);
        EXPECT_TRUE(world.empty());
        EXPECT_TRUE(log.contains("no walkable geometry"));
        EXPECT_EQ(world.addAgent({1.f, 0.f, 1.f}, {}), -1);
        EXPECT_EQ(world.findPath({1.f, 0.f, 1.f}, {5.f, 0.f, 5.f}, corners), NavPathStatus::Invalid);
        world.update(0.1f);  // harmless on an empty mesh
    }
}

TEST_F(NavYard, CarvedObstacleBlocksTheGapUntilRemoved) {
    world.build(yard(), yardSettings());
    NavWorld::ObstacleId box = world.addBoxObstacle({0.f, 0.f, 0.f}, {2.5f, 2.f, 1.f}, 0.f);
    ASSERT_NE(box, 0u);
    settle();
    EXPECT_EQ(world.obstacleCount(), 1);
    EXPECT_EQ(world.findPath(kSouth, kNorth, corners), NavPathStatus::Partial);
    EXPECT_LT(corners.back().z, 0.f) << "the blocked path ends on the near side";

    world.removeObstacle(box);
    settle();
    EXPECT_EQ(world.obstacleCount(), 0);
    EXPECT_EQ(world.findPath(kSouth, kNorth, corners), NavPathStatus::Complete);

    // A post in one side of the gap leaves a way past it; the path keeps the agent's radius
    // clear of the post, not just the post's own.
    const Vec3 post{-0.9f, 0.f, 0.f};
    world.addCylinderObstacle(post, 0.3f, 2.f);
    settle();
    ASSERT_EQ(world.findPath(kSouth, kNorth, corners), NavPathStatus::Complete);
    float closest = 1e9f;
    for (size_t i = 1; i < corners.size(); ++i)
        for (float t = 0.f; t <= 1.f; t += 0.01f) {
            Vec3 p = Lerp(corners[i - 1], corners[i], t);
            closest = std::min(closest, Distance(Vec3(p.x, 0.f, p.z), post));
        }
    EXPECT_GT(closest, 0.3f + 0.5f - 0.3f);
}

TEST_F(NavYard, CrowdAgentWalksItsPathAndRepathsAroundANewObstacle) {
    world.build(yard(), yardSettings());
    NavAgentParams p;
    p.maxSpeed = 4.f;
    NavWorld::AgentId id = world.addAgent(kSouth + Vec3(0.f, 0.5f, 0.f), p);
    ASSERT_GE(id, 0);
    EXPECT_NEAR(world.agentState(id).position.y, 0.f, 0.3f) << "placed on the mesh";
    ASSERT_TRUE(world.requestMove(id, kNorth));
    EXPECT_TRUE(world.agentState(id).pathPending);
    world.update(1.f / 60.f);
    EXPECT_FALSE(world.agentState(id).pathPending);
    EXPECT_GT(world.remainingDistance(id), Distance(kSouth, kNorth)) << "along the path, not straight";

    float maxSpeed = 0.f;
    for (int i = 0; i < 60 * 20 && world.remainingDistance(id) > 0.2f; ++i) {
        world.update(1.f / 60.f);
        maxSpeed = std::max(maxSpeed, Magnitude(world.agentState(id).velocity));
    }
    EXPECT_LT(Distance(world.agentState(id).position, kNorth), 0.5f);
    EXPECT_LE(maxSpeed, p.maxSpeed + 0.01f);
    EXPECT_FALSE(world.agentState(id).partial);


    // Walking straight south, a box is carved across its way: the crowd re-plans round it.
    world.removeAgent(id);
    id = world.addAgent({-10.f, 0.f, -4.f}, p);
    const Vec3 goal{-10.f, 0.f, -18.f};
    ASSERT_TRUE(world.requestMove(id, goal));
    for (int i = 0; i < 30; ++i) world.update(1.f / 60.f);
    const float straight = world.remainingDistance(id);
    const Vec3 boxCenter{-10.f, 0.f, -11.f};
    ASSERT_NE(world.addBoxObstacle(boxCenter, {3.f, 1.f, 0.5f}, 0.f), 0u);
    for (int i = 0; i < 10; ++i) world.update(1.f / 60.f);
    EXPECT_GT(world.remainingDistance(id), straight + 1.f) << "the new path goes round the box";
    bool crossed = false;
    for (int i = 0; i < 60 * 20 && world.remainingDistance(id) > 0.2f; ++i) {
        world.update(1.f / 60.f);
        const Vec3 p = world.agentState(id).position;
        crossed |= std::abs(p.x - boxCenter.x) < 2.9f && std::abs(p.z - boxCenter.z) < 0.45f;
    }
    EXPECT_FALSE(crossed) << "walked through the carved box";
    EXPECT_LT(Distance(world.agentState(id).position, goal), 0.5f);

    world.removeAgent(id);
    EXPECT_EQ(world.agentCount(), 0);
}

}  // namespace
}  // namespace zs
