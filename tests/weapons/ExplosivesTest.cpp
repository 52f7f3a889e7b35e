// The explosives the game ships, in "map_template" with the real survivor and zombies: the hand
// grenade's flight and fuse, a blast between a zombie and a survivor, the airstrike's cluster bomb
// and the push that throws loose bodies about.
#include "content/ExplosiveTemplates.h"
#include "engine/anim/Animator.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/MeshRenderer.h"
#include "player/AttackHandler.h"
#include "tests/weapons/WeaponsLevel.h"
#include "weapons/CasseteBomb.h"
#include "weapons/GrenadeExplosion.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace zs {
namespace {

using namespace test;

constexpr int kLowTorso = 10;
constexpr int kHips = 11;

class ExplosivesTest : public WeaponsLevel {
protected:
    static bool shown(const Object& o) {
        for (MeshRenderer* r : o.getComponentsInChildren<MeshRenderer>())
            if (r->enabled()) return true;
        return false;
    }
    Vec3 bodyCentre() { return health()->ac->bodyPosition(); }
    std::vector<GrenadeExplosion*> grenades() { return scene().findObjectsOfType<GrenadeExplosion>(); }
    int count(const char* name) {
        int n = 0;
        for (Object* o : scene().rootObjects())
            if (o->name() == name) ++n;
        return n;
    }
};

TEST_F(ExplosivesTest, AThrownGrenadeFliesLandsAndGoesOffAfterItsFuse) {
    ASSERT_TRUE(survivor());
    const Vec3 from = survivorAt();
    press("Fire3");
    ASSERT_TRUE(runUntil([&] { return !grenades().empty(); }, 1.5f)) << "the throw makes the game's grenade";
    Handle<Object> g = grenades()[0]->object().handle();
    const Vec3 start = g->transform().position();
    EXPECT_GT(start.y, from.y + 0.8f) << "it leaves the hand";
    seconds(3.f);
    ASSERT_TRUE(g);
    const Vec3 landed = g->transform().position();
    EXPECT_GT(Distance(Vec3(landed.x, 0.f, landed.z), Vec3(start.x, 0.f, start.z)), 2.f) << "it flew";
    EXPECT_LT(landed.y, from.y + 0.5f) << "it came down";
    EXPECT_LT(Magnitude(g->getComponent<RigidBody>()->velocity()), 1.f) << "and lies still";
    EXPECT_TRUE(shown(*g.get()));
    EXPECT_EQ(count("fx_grenade_explosion"), 0);
    // About four seconds after the throw it goes off once, lingers hidden, then goes away.
    ASSERT_TRUE(runUntil([&] { return !shown(*g.get()); }, 1.5f));
    EXPECT_EQ(count("fx_grenade_explosion"), 1);
    seconds(2.9f);
    EXPECT_TRUE(g);
    seconds(0.2f);
    EXPECT_FALSE(g);
}

TEST_F(ExplosivesTest, AGrenadeThreeUnitsFromAZombieAndFromASurvivor) {
    AttackHandler* h = health();
    ASSERT_TRUE(h);
    h->armor = 0.f;
    Object* g = scene().instantiate(ExplosiveTemplates::kGrenade, bodyCentre() + Vec3(0.f, 3.f, 0.f));
    ASSERT_TRUE(g);
    g->getComponent<RigidBody>()->setIsKinematic(true);
    Handle<Object> grenade = g->handle();
    // The zombie comes late, so it cannot reach the survivor before the fuse burns down.
    seconds(3.6f);
    EXPECT_TRUE(shown(*grenade.get()));
    EXPECT_FLOAT_EQ(h->hp, 100.f);
    ZombieManager& z = zombieAhead(6.f);
    Handle<ZombieManager> zombie = z.handle<ZombieManager>();
    // The grenade stays half-way between the survivor's body and the zombie's belly.
    Vec3 blastAt;
    auto torso = [&] { return zombie->bodies[kLowTorso]->position(); };
    ASSERT_TRUE(runUntil(
        [&] {
            if (!shown(*grenade.get())) return true;
            blastAt = 0.5f * (bodyCentre() + torso());
            grenade->transform().setPosition(blastAt);
            return false;
        },
        1.f));
    EXPECT_NEAR(Distance(blastAt, bodyCentre()), 3.f, 0.1f);
    EXPECT_NEAR(h->hp, 100.f - 61.1f, 0.3f) << "the survivor's blast damage at 3 units";
    EXPECT_TRUE(zombie->isDead) << "a grenade kills the zombie it reaches";
    EXPECT_EQ(zombie->lastWeaponType, 99);
    // The death push throws the body up and away from the blast (a fall alone reaches under
    // 2 units/s in this time).
    float fastest = 0.f;
    for (int i = 0; i < 10; ++i) {
        engine.runFrames(1);
        fastest = std::max(fastest, Magnitude(zombie->bodies[kHips]->velocity()));
    }
    EXPECT_GT(fastest, 5.f) << "the body is thrown";
}

TEST_F(ExplosivesTest, TheClusterBombScattersBombletsThatHitOnlyZombies) {
    AttackHandler* h = health();
    ASSERT_TRUE(h);
    ZombieManager& z = zombieAhead(5.f);
    Handle<ZombieManager> zombie = z.handle<ZombieManager>();
    seconds(0.2f);
    Object* bomb = scene().instantiate(ExplosiveTemplates::kClusterBomb, survivorAt() + Vec3(0.f, 6.f, 0.f));
    ASSERT_TRUE(bomb);
    Handle<Object> bombHandle = bomb->handle();
    engine.runFrames(2);
    ASSERT_EQ(bomb->getComponent<CasseteBomb>()->grenades.size(), static_cast<size_t>(ExplosiveTemplates::kBomblets));
    for (const auto& b : bomb->getComponent<CasseteBomb>()->grenades) {
        EXPECT_GE(b->ignitorDelay, 0.f);
        EXPECT_LE(b->ignitorDelay, 1.f);
    }
    EXPECT_EQ(count(ExplosiveTemplates::kClusterIgnition.data()), 1);
    bool killed = false;
    for (int f = 0; f < 4 * kFps; ++f) {
        killed = killed || (zombie && zombie->isDead);
        engine.runFrames(1);
    }
    // Every bomblet went off once, where it landed, however often it bounced.
    EXPECT_EQ(count(ExplosiveTemplates::kAirstrikeBlast.data()), ExplosiveTemplates::kBomblets);
    EXPECT_TRUE(killed);
    EXPECT_FLOAT_EQ(h->hp, 100.f) << "airstrike blasts hurt no survivor";
    EXPECT_FLOAT_EQ(h->armor, 100.f);
    seconds(12.f);
    EXPECT_FALSE(bombHandle) << "the spent bomb is cleared";
}

TEST_F(ExplosivesTest, TheBlastPushesLooseBodies) {
    Object& crate = scene().createObject("Crate");
    crate.transform().setPosition(survivorAt() + Vec3(0.f, 0.3f, -3.f));
    crate.addComponent<BoxCollider>().setSize(Vec3(0.4f));
    crate.addComponent<RigidBody>().setMass(2.f);
    seconds(0.5f);
    const Vec3 rest = crate.transform().position();
    Object* fx = scene().instantiate(ExplosiveTemplates::kGrenadeBlast, rest + Vec3(1.5f, -0.3f, 0.f));
    ASSERT_TRUE(fx);
    float highest = rest.y;
    for (int f = 0; f < kFps / 2; ++f) {
        engine.runFrames(1);
        highest = std::max(highest, crate.transform().position().y);
    }
    EXPECT_LT(crate.transform().position().x - rest.x, -0.1f) << "away from the blast";
    EXPECT_GT(highest - rest.y, 0.05f) << "and up";
}

}  // namespace
}  // namespace zs
