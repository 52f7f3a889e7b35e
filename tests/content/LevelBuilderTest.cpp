// The level builder: a scene file's geometry becomes one mesh and one collider per surface
// with the triangles its pieces need, colliders that rays hit where the pieces stand, and
// navigation input that bakes into a walkable mesh. Damaged entries are skipped with a warning.
#include "content/DemoScene.h"
#include "content/LevelBuilder.h"
#include "engine/core/Log.h"
#include "engine/nav/NavWorld.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/Physics.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/Engine.h"

#include <gtest/gtest.h>

#include <map>

namespace zs {
namespace {

// Parses level geometry from JSON text, builds it into a scene and checks the result as drawn
// meshes, as colliders hit by rays and as navigation input. LevelGeometry turns text into pieces,
// and LevelBuilder merges them into one object per surface material and fills the navigation input
// that NavWorld bakes. Most tests share this small fixture, whose round sizes let expected
// triangle counts and distances be worked out by hand; changing a number here changes those
// expectations. The damaged entries use their own snippets, and the last test reads the demo
// scene's file.
constexpr const char* kFixture = R"({
  "geometry": {
    "ground": { "size": [20, 20], "material": "grass", "cells": 2 },
    "walls": [ { "from": [-5, 6], "to": [5, 6], "height": 2, "thickness": 0.4, "material": "brick" } ],
    "buildings": [ { "position": [-6, 0, -6], "size": [4, 3, 4], "material": "plaster", "roof": "roof" } ],
    "ramps": [ { "position": [5, 0, -5], "size": [2, 1, 4], "material": "concrete" } ],
    "props": [ { "shape": "box", "position": [0, 0, 0], "size": [1, 1, 1], "rotation": 45, "material": "wood" } ]
  },
  "objects": []
})";

class LevelBuilderTest : public ::testing::Test {
protected:
    LevelBuilderTest() : scene(engine.scenes().createScene("level")) {}

    // Uses EXPECT because the ASSERT macros return without a value and cannot stand in a function
    // with a result. One frame runs after the build, before a test looks at the scene.
    LevelBuildResult buildFixture() {
        auto geometry = LevelGeometry::parse(kFixture, "fixture");
        EXPECT_TRUE(geometry.has_value());
        LevelBuildResult r = LevelBuilder::build(scene, *geometry);
        engine.runFrames(1);
        return r;
    }

    Engine engine;
    Scene& scene;
};

TEST_F(LevelBuilderTest, OneMeshPerSurfaceWithItsPiecesTriangles) {
    LevelBuildResult level = buildFixture();
    std::map<std::string, size_t> triangles;
    for (const Handle<Object>& h : level.surfaces) {
        ASSERT_TRUE(h);
        auto* r = h->getComponent<MeshRenderer>();
        ASSERT_NE(r, nullptr);
        ASSERT_NE(h->getComponent<MeshCollider>(), nullptr);
        // Equal index counts tie the collider to the drawn mesh, so a piece added to one but not
        // the other shows up here.
        EXPECT_EQ(h->getComponent<MeshCollider>()->mesh()->indices.size(), r->mesh()->indices().size());
        triangles[h->name()] = r->mesh()->triangleCount();
    }
    // The whole map is compared, so a surface too many fails just as a missing one does. The total
    // is 8 + 12 + 24 + 12 + 8 + 12 = 76 triangles.
    const std::map<std::string, size_t> expected = {
        {"grass", 2 * 2 * 2},   // a 2 x 2 grid of quads
        {"brick", 12},          // one box
        {"plaster", 12 + 12},   // walls and plinth
        {"roof", 12},           // the roof slab goes to its own surface
        {"concrete", 1 + 1 + 6},  // wedge: two end caps and three sides
        {"wood", 12}};
    EXPECT_EQ(triangles, expected);
    size_t total = 0;
    for (auto& [name, n] : expected) total += n;
    EXPECT_EQ(level.triangleCount, total);
}

TEST_F(LevelBuilderTest, RaysHitThePiecesWhereTheyStand) {
    buildFixture();
    Physics physics(scene);
    struct RayCase {
        const char* name;
        Vec3 origin, direction;
        float distance;
        const char* surface;
        Vec3 normal;
    };
    // Distances follow from the fixture. The wall runs along z = 6 and is 0.4 thick, so its near
    // face is at 5.8, which is 5.3 from a start at 0.5. The roof's top is at 3.2, which is 0.2
    // above the building's height of 3. The crate stands on its position, so its top is at 1, two
    // units below the start at 3.
    const RayCase cases[] = {
        {"ground", {8, 5, 8}, kVec3Down, 5.f, "grass", kVec3Up},
        {"wall face", {0, 1, 0.5f}, kVec3Forward, 5.3f, "brick", kVec3Back},
        {"building roof", {-6, 10, -6}, kVec3Down, 10.f - 3.2f, "roof", kVec3Up},
        {"turned crate top", {0, 3, 0}, kVec3Down, 2.f, "wood", kVec3Up},
    };
    for (const RayCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto hit = physics.raycast(c.origin, c.direction, 50.f);
        ASSERT_TRUE(hit.has_value());
        EXPECT_NEAR(hit->distance, c.distance, 0.02f);
        EXPECT_EQ(hit->object()->name(), c.surface);
        EXPECT_GT(Dot(hit->normal, c.normal), 0.99f);
    }
    // Halfway up the ramp (it rises toward +z from 0 to 1 over 4 units).
    auto ramp = physics.raycast({5, 5, -5}, kVec3Down, 10.f);
    ASSERT_TRUE(ramp.has_value());
    EXPECT_NEAR(ramp->point.y, 0.5f, 0.02f);
    EXPECT_EQ(ramp->object()->name(), "concrete");
}

TEST_F(LevelBuilderTest, NavInputBakesIntoAWalkableMesh) {
    LevelBuildResult level = buildFixture();
    ASSERT_EQ(level.navInput.meshes.size(), 2u);
    EXPECT_TRUE(level.navInput.meshes[0].walkable);
    EXPECT_FALSE(level.navInput.meshes[1].walkable);  // wall and crate
    // Two boxes of 12 triangles each. None of the building's 36 triangles (24 plaster and 12 roof)
    // are counted in this mesh.
    EXPECT_EQ(level.navInput.meshes[1].indices.size() / 3, 12u + 12u);
    NavWorld nav;
    const NavBuildReport report = nav.build(level.navInput, NavSettings{});
    ASSERT_TRUE(report.ok);
    EXPECT_FALSE(report.empty);
    Vec3 onMesh;
    EXPECT_TRUE(nav.samplePosition({8, 0, 8}, 0.5f, onMesh));
    // The crate blocks: no mesh on its top or inside it.
    EXPECT_FALSE(nav.samplePosition({0, 0, 0}, 0.2f, onMesh));
}

TEST_F(LevelBuilderTest, DamagedEntriesAreSkippedWithAWarning) {
    struct BadCase {
        const char* name;
        const char* geometry;
        const char* warning;
    };
    const BadCase cases[] = {
        {"ground without size", R"({"ground": {"material": "dirt"}})", "ground needs"},
        {"zero-length wall", R"({"walls": [{"from": [1, 1], "to": [1, 1]}]})", "same point"},
        {"negative size", R"({"buildings": [{"size": [4, -3, 4]}]})", "above 0"},
        {"size of text", R"({"props": [{"size": "big"}]})", "above 0"},
        {"huge size", R"({"props": [{"size": [1e30, 1, 1]}]})", "above 0"},
        {"unknown shape", R"({"props": [{"shape": "torus", "size": [1, 1, 1]}]})", "unknown prop shape"},
        {"entry not an object", R"({"ramps": [42]})", "not an object"},
    };
    // A new capture for each case keeps a warning from an earlier case from satisfying a later
    // one.
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        const std::string text = std::string(R"({"objects": [], "geometry": )") + c.geometry + "}";
        auto geometry = LevelGeometry::parse(text, "bad.json");
        // Parsing still succeeds: a bad entry costs only itself, not the level. The size of 1e30
        // draws the same warning as a negative one, so sizes have an upper limit too.
        ASSERT_TRUE(geometry.has_value());
        EXPECT_TRUE(geometry->pieces.empty());
        EXPECT_TRUE(log.contains(c.warning)) << (log.lines().empty() ? "" : log.lines().front());
    }
    LogCapture log;
    // An unknown material is milder than a bad size: the piece is kept and falls back to concrete.
    // Text that is not valid JSON, tried last, gives no geometry at all.
    auto unknown = LevelGeometry::parse(R"({"geometry": {"props": [{"size": [1, 1, 1], "material": "cheese"}]}})", "x");
    ASSERT_EQ(unknown->pieces.size(), 1u);
    EXPECT_EQ(unknown->pieces[0].material, "concrete");
    EXPECT_TRUE(log.contains("unknown surface material \"cheese\""));
    EXPECT_FALSE(LevelGeometry::parse("[1, 2", "broken.json").has_value());
    EXPECT_TRUE(log.contains("Error: Cannot read level geometry from broken.json"));
}

TEST_F(LevelBuilderTest, DemoGroundGivesNavigationInput) {
    auto geometry = LevelGeometry::read(DemoScene::path());
    ASSERT_TRUE(geometry.has_value());
    LevelBuildResult level = LevelBuilder::build(scene, *geometry);
    ASSERT_FALSE(level.navInput.meshes.empty());
    EXPECT_TRUE(level.navInput.meshes[0].walkable);
    // A minimum, not an exact count, leaves room for edits to the demo scene.
    EXPECT_GT(level.navInput.triangleCount(), 500u);
    NavWorld nav;
    const NavBuildReport report = nav.build(level.navInput, NavSettings{});
    EXPECT_TRUE(report.ok);
    EXPECT_GT(report.polygons, 0);
    Vec3 onMesh;
    EXPECT_TRUE(nav.samplePosition({4, 0, -3}, 0.5f, onMesh));
}

}  // namespace
}  // namespace zs
