// Templates of the kit: a model for every weapon of the weapon table, the pick-ups and
// explosives, and the effects, each building a drawable object tree by name.
#include "content/ContentModule.h"
#include "content/EffectTemplates.h"
#include "content/PickupModels.h"
#include "content/WeaponModels.h"
#include "engine/core/Log.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/scene/Engine.h"

#include <gtest/gtest.h>

#include <set>

namespace zs {
namespace {

// Instantiates weapon, pick-up and effect templates by name and measures what they build:
// triangles, named child transforms and live particles. The constructor registers the content
// before a test body runs, because the name lookups depend on it. The test framework makes a new
// fixture for each test, so no objects or frames carry over between them. Mesh models are judged
// by their triangle sum, effects by finding a particle system and counting its particles as frames
// run.
class ContentTemplatesTest : public ::testing::Test {
protected:
    ContentTemplatesTest() : scene(engine.scenes().createScene("test")) { registerContent(engine); }

    // Sums over the whole subtree below the root. A renderer without a mesh adds nothing, so a
    // tree that draws nothing gives 0 and fails the minimum checks below.
    static size_t triangles(const Object& root) {
        size_t n = 0;
        for (MeshRenderer* r : root.getComponentsInChildren<MeshRenderer>(true))
            if (r->mesh()) n += r->mesh()->triangleCount();
        return n;
    }

    // Must stay declared before scene: members initialise in declaration order, and the reference
    // is taken from this engine.
    Engine engine;
    Scene& scene;
};

TEST_F(ContentTemplatesTest, EveryWeaponOfTheTableHasAModelWithAMuzzleAhead) {
    for (std::string_view weapon : WeaponModels::kWeaponNames) {
        SCOPED_TRACE(std::string(weapon));
        const std::string name = WeaponModels::templateName(weapon);
        ASSERT_TRUE(engine.templates().has(name));
        Object* gun = scene.instantiate(name, Vec3(1.f, 2.f, 3.f), kQuatIdentity);
        ASSERT_NE(gun, nullptr);
        EXPECT_EQ(gun->name(), weapon);
        EXPECT_GT(triangles(*gun), 30u);
        Transform* muzzle = gun->transform().find("Muzzle");
        ASSERT_NE(muzzle, nullptr);
        EXPECT_GT(muzzle->localPosition().z, 0.1f);
        EXPECT_NE(gun->transform().find("SupportHand"), nullptr);
    }
}

TEST_F(ContentTemplatesTest, ModelsDifferBetweenWeapons) {
    // A copy-paste slip that gives two weapons one model shows as equal triangle counts.
    std::set<size_t> counts;
    for (std::string_view weapon : WeaponModels::kWeaponNames)
        counts.insert(triangles(*scene.instantiate(WeaponModels::templateName(weapon))));
    // The set merges equal counts. The bound is a minimum because two different models may happen
    // to have the same number of triangles.
    EXPECT_GE(counts.size(), 8u);
}

TEST_F(ContentTemplatesTest, PickupsAndEffectsBuildByName) {
    for (std::string_view n : PickupModels::kTemplateNames) {
        SCOPED_TRACE(std::string(n));
        Object* o = scene.instantiate(n);
        ASSERT_NE(o, nullptr);
        // One plain box has 12 triangles, so it just passes.
        EXPECT_GT(triangles(*o), 11u);
    }
    for (const std::string& n : EffectTemplates::names()) {
        SCOPED_TRACE(n);
        Object* o = scene.instantiate(n);
        ASSERT_NE(o, nullptr);
        EXPECT_NE(o->getComponentInChildren<ParticleSystem>(), nullptr);
    }
    for (const char* n : {"fx_impact_metal", "fx_impact_dirt", "fx_blood_fountain", "fx_fire", "fx_smoke",
                          "fx_muzzle_flash", "humanoid_zombie"})
        EXPECT_TRUE(engine.templates().has(n)) << n;
}

TEST_F(ContentTemplatesTest, EffectsEmitAndOneShotsRemoveThemselves) {
    Object* fire = scene.instantiate("fx_fire");
    Object* burst = scene.instantiate("fx_blood_burst");
    ASSERT_TRUE(fire && burst);
    // The burst is destroyed while frames run. The handle then tests false, whereas the raw
    // pointer would dangle.
    Handle<Object> burstHandle = burst->handle();
    engine.runFrames(30);
    EXPECT_GT(fire->getComponent<ParticleSystem>()->particleCount(), 10);
    engine.runFrames(240);
    EXPECT_FALSE(burstHandle) << "the burst removes itself";
    EXPECT_GT(fire->getComponent<ParticleSystem>()->particleCount(), 10) << "fire keeps burning";
}

TEST_F(ContentTemplatesTest, UnknownModelNameIsAnErrorLine) {
    LogCapture log;
    EXPECT_EQ(WeaponModels::build(scene, "bazooka"), nullptr);
    EXPECT_EQ(PickupModels::build(scene, "pickup_pizza"), nullptr);
    EXPECT_TRUE(log.contains("Error: No weapon model named \"bazooka\""));
    EXPECT_TRUE(log.contains("Error: No pick-up model named \"pickup_pizza\""));
}

}  // namespace
}  // namespace zs
