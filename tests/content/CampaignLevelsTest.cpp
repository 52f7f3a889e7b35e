// The campaign's maps as the menu launches them, sector by sector: each loads with its navigation
// mesh and the sector's zone, the survivor starts among that zone's own spawn points and is
// ready, the sector offers every kind of pick-up, the goal is a positive count that a player
// clears in minutes, the location has its mission text and one "LocationCenter", every spawner
// of the sector stands on open ground with a walkable way to the survivor, and the first zombies
// do walk up to the survivor. Every map keeps its triangles near the first level's.
#include "content/CampaignScenes.h"
#include "content/LevelBuilder.h"
#include "content/LevelGeometry.h"
#include "content/ZoneSpawnPoints.h"
#include "data/Constants.h"
#include "engine/anim/Animator.h"
#include "engine/core/ContentDir.h"
#include "engine/core/Log.h"
#include "engine/nav/NavigationSystem.h"
#include "engine/physics/Physics.h"
#include "engine/scene/Object.h"
#include "engine/scene/Transform.h"
#include "session/LevelManager.h"
#include "weapons/LutWeapon.h"
#include "tests/zombies/MapLevel.h"
#include "zombies/ZombieManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <set>
#include <ostream>
#include <string>
#include <vector>

namespace zs {
namespace {

struct Sector {
    const char* map;
    int sector;
};

std::ostream& operator<<(std::ostream& os, const Sector& s) { return os << s.map << "_" << s.sector; }

// Catches the lines of the level's load, which the fixture does as it is made.
struct LoadLog {
    LogCapture log;
};

class CampaignLevelTest : private LoadLog, public test::MapLevel, public ::testing::WithParamInterface<Sector> {
protected:
    CampaignLevelTest() : MapLevel(GetParam().sector, GetParam().map) {}

    const LogCapture& loadLog() const { return log; }

    /// The zone's own spawn points.
    std::vector<Vec3> zonePoints(const Object& zone) {
        std::vector<Vec3> points;
        for (ZoneSpawnPoints* set : zone.getComponentsInChildren<ZoneSpawnPoints>())
            for (Transform* p : set->transform().children()) points.push_back(p->position());
        return points;
    }
};

TEST_P(CampaignLevelTest, StartsTheSurvivorInTheSectorsZoneWithAReachableGoal) {
    const Sector& c = GetParam();
    const int sectors = std::find_if(CampaignScenes::kMaps.begin(), CampaignScenes::kMaps.end(),
                                     [&](const CampaignScenes::Map& m) { return m.name == c.map; })->sectors;
    ASSERT_NE(survivor(), nullptr) << "the survivor spawned and is ready";
    for (const std::string& line : loadLog().lines()) EXPECT_EQ(line.rfind("Error:", 0), std::string::npos) << line;
    EXPECT_EQ(loadLog().count("Warning: LevelManager"), 0);

    const NavWorld& nav = scene().system<NavigationSystem>().world();
    EXPECT_GT(nav.polygonCount(), 50);

    auto* manager = scene().findObjectOfType<LevelManager>();
    ASSERT_NE(manager, nullptr);
    ASSERT_EQ(static_cast<int>(manager->zones.size()), sectors);
    for (int i = 0; i < sectors; ++i) EXPECT_EQ(manager->zones[i]->activeSelf(), i == c.sector) << "zone " << i;
    ASSERT_NE(manager->theSun.get(), nullptr);

    // Among the zone's own points, not the level's first sector's.
    const std::vector<Vec3> points = zonePoints(*manager->zones[c.sector].get());
    ASSERT_FALSE(points.empty());
    float nearest = std::numeric_limits<float>::max();
    for (const Vec3& p : points) nearest = std::min(nearest, Distance(p, survivorAt()));
    EXPECT_LT(nearest, 1.f);

    // The sector's supplies: a weapon, ammunition, a medical kit and armour at least.
    std::set<int32_t> kinds;
    for (LutWeapon* lut : manager->zones[c.sector].get()->getComponentsInChildren<LutWeapon>()) kinds.insert(lut->lutType);
    EXPECT_EQ(kinds, (std::set<int32_t>{LutWeapon::kWeapon, LutWeapon::kAmmo, LutWeapon::kMedical, LutWeapon::kArmor}));

    EXPECT_GE(waves().zombiesGoal, 6);
    EXPECT_LE(waves().zombiesGoal, 40) << "a few minutes of play";
    EXPECT_TRUE(Constants::objectives.contains(Constants::locationKey(c.map, c.sector)));
    EXPECT_EQ(scene().findObjectsWithTag("LocationCenter").size(), 1u);

    // Each spawner on open ground (not in a wall, a prop or a house) with a way to the survivor.
    Physics physics(scene());
    Vec3 start;
    ASSERT_TRUE(nav.samplePosition(survivorAt(), 1.f, start));
    const std::vector<ZSpawner*> spawners = scene().findObjectsOfType<ZSpawner>();
    ASSERT_GE(spawners.size(), 2u);
    for (ZSpawner* s : spawners) {
        SCOPED_TRACE(s->object().name());
        const Vec3 at = s->transform().position();
        auto hit = physics.raycast(at + Vec3(0.f, 25.f, 0.f), kVec3Down, 40.f);
        ASSERT_TRUE(hit.has_value());
        EXPECT_LT(hit->point.y, 0.2f) << "the first thing above the ground is hit at " << hit->point.y;
        Vec3 from;
        ASSERT_TRUE(nav.samplePosition(at, 1.f, from));
        std::vector<Vec3> corners;
        EXPECT_EQ(nav.findPath(from, start, corners), NavPathStatus::Complete);
    }
}

TEST_P(CampaignLevelTest, TheSectorsZombiesComeUpToTheSurvivor) {
    ASSERT_NE(survivor(), nullptr);
    ASSERT_TRUE(runUntil([&] { return waves().zSpawned >= 1; }, 30.f)) << "a spawner is within reach of the start";
    EXPECT_TRUE(runUntil([&] {
        for (ZombieManager* z : scene().findObjectsOfType<ZombieManager>())
            if (Distance(z->animator->transform().position(), survivorAt()) < 2.5f) return true;
        return false;
    }, 90.f));
}

// Every sector of every map the menu launches.
std::vector<Sector> allSectors() {
    std::vector<Sector> out;
    for (const CampaignScenes::Map& m : CampaignScenes::kMaps)
        for (int i = 0; i < m.sectors; ++i) out.push_back({m.name.data(), i});
    return out;
}

INSTANTIATE_TEST_SUITE_P(Campaign, CampaignLevelTest, ::testing::ValuesIn(allSectors()),
                         [](const ::testing::TestParamInfo<Sector>& info) {
                             return std::string(info.param.map) + "_" + std::to_string(info.param.sector);
                         });

// Frames stay cheap: every map draws about as many triangles as the first level does.
TEST(CampaignGeometryTest, EachMapKeepsNearTheFirstLevelsTriangles) {
    auto count = [](const std::string& file) {
        Engine engine;
        Scene& scene = engine.scenes().createScene("geometry");
        auto geometry = LevelGeometry::read(file);
        EXPECT_TRUE(geometry.has_value()) << file;
        return geometry ? LevelBuilder::build(scene, *geometry).triangleCount : 0;
    };
    const size_t first = count(contentPath("scenes/map_template.json").string());
    for (const CampaignScenes::Map& m : CampaignScenes::kMaps) {
        const size_t n = count(CampaignScenes::path(m.name));
        EXPECT_GT(n, first / 3) << m.name;
        EXPECT_LT(n, first * 3 / 2) << m.name;
    }
}

}  // namespace
}  // namespace zs
