// Zombies in the real level "map_template", offline: the spawners' waves with the cap of ten
// and the stop four past the goal, barrier reports, the navigation's sight rules, the last shot
// and fear, and the ragdoll taking the body in the physics step after the death.
#include "engine/anim/Animator.h"
#include "engine/core/Log.h"
#include "engine/nav/NavAgent.h"
#include "engine/physics/Physics.h"
#include "engine/physics/RigidBody.h"
#include "engine/scene/Object.h"
#include "hud/HUDProcessing.h"
#include "net/RoomClient.h"
#include "tests/zombies/MapLevel.h"
#include "zombies/RagdollControl_Lite.h"
#include "zombies/ZombieManager.h"
#include "zombies/ZombieNavAction.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace zs {
namespace {

constexpr const char* kZombie = "ZMan_mult_mob";

// The helpers look components up anew on each call, so a returned vector is a snapshot: newcomers
// are missing from it, and its pointers should not be kept across frames in which a body may be
// removed.
class ZombieWavesTest : public test::MapLevel {
protected:
    std::vector<ZSpawner*> spawners() { return scene().findObjectsOfType<ZSpawner>(); }
    std::vector<ZombieManager*> zombies() { return scene().findObjectsOfType<ZombieManager>(); }
    int living() {
        int n = 0;
        for (ZombieManager* z : zombies()) n += z->isDead ? 0 : 1;
        return n;
    }
    /// The survivor lies dead: zombies still come but no kick answers their blows, so no kill
    /// other than the case's own frees a place.
    void survivorDown() {
        // The HUD would end the level and leave for the menu; these cases watch the waves go on.
        if (auto* hud = survivor()->getComponentInChildren<HUDProcessing>()) hud->finishOnce = false;
        AttackHandler* h = health();
        h->hp = 0.f;
        h->refreshArmorHealth();
    }
    /// The level's own spawners have made their share.
    void exhaustLevelSpawners() {
        // The limit becomes what each spawner has already made, so the call works at any point in
        // a wave: one that has made 2 gets a limit of 2.
        for (ZSpawner* s : spawners()) s->spawnLimit = s->spawnedByThis;
    }
    /// Every spawner of the sector works wherever the survivor is, quickly.
    void hurryWaves() {
        for (ZSpawner* s : spawners()) {
            s->alwaysVisible = true;
            s->periodOfSpawn = 0.5f;
        }
    }
};

TEST_F(ZombieWavesTest, TheSectorsSpawnersMakeTheGoalAndWavesComeAtTheSurvivor) {
    ASSERT_TRUE(survivor());
    ASSERT_EQ(spawners().size(), 4u) << "sector 0: the alley, both ends of the street and the east end";
    EXPECT_EQ(waves().zombiesGoal, 8 + 6 + 6 + 8);
    EXPECT_TRUE(waves().spawningGranted);
    // The count can pass 2 between checks, hence a lower bound and not an equality.
    ASSERT_TRUE(runUntil([&] { return waves().zSpawned >= 2; }, 20.f)) << "the alley is within reach of the spawn";
    EXPECT_EQ(static_cast<int>(zombies().size()), waves().zombiesTotalOnScene);
    // The first ones walk up to the survivor along the navigation mesh.
    ASSERT_TRUE(runUntil([&] {
        // The list is fetched again on each check, so a zombie that spawned meanwhile can satisfy
        // it as well; one close enough will do.
        for (ZombieManager* z : zombies())
            if (Distance(z->animator->transform().position(), survivorAt()) < 2.5f) return true;
        return false;
    }, 90.f));
}

TEST_F(ZombieWavesTest, TenOnTheSceneHoldTheSpawnersUntilABodyIsRemoved) {
    ASSERT_TRUE(survivor());
    survivorDown();
    hurryWaves();
    int most = 0;
    ASSERT_TRUE(runUntil([&] {
        // The peak is sampled on each check, because a brief overshoot could be gone by the time
        // the wait ends.
        most = std::max(most, waves().zombiesTotalOnScene);
        return waves().zSpawned >= 10;
    }, 90.f));
    // With the spawn period at 0.5, eight seconds span sixteen periods for each of the spawners,
    // so an unchanged count shows that they are held and not merely slow.
    seconds(8.f);
    EXPECT_EQ(waves().zSpawned, 10) << "the cap holds";
    EXPECT_LE(most, ZSpawner::kMaxOnScene);
    EXPECT_EQ(waves().zombiesTotalOnScene, 10);

    // A kill, counted; the body goes, and with it the hold.
    ZombieManager* victim = zombies().front();
    // The shared kill count is compared with its value just before the blow. No frame runs in
    // between, so SetDead itself must do the counting.
    const int kills = HUDProcessing::shared(engine).i_frags_zombies;
    victim->SetDead();
    EXPECT_EQ(HUDProcessing::shared(engine).i_frags_zombies, kills + 1);
    // The total may fall to 9 and be refilled to 10 before the next check; an eleventh spawn is
    // then the trace that a place was freed.
    ASSERT_TRUE(runUntil([&] { return waves().zombiesTotalOnScene == 9 || waves().zSpawned > 10; }, 60.f));
    EXPECT_TRUE(runUntil([&] { return waves().zSpawned == 11; }, 20.f));
}

TEST_F(ZombieWavesTest, SpawningStopsForGoodFourPastTheGoal) {
    ASSERT_TRUE(survivor());
    survivorDown();
    hurryWaves();
    // A goal of 1 puts the stop at 5, well under the cap of ten, so the cap cannot be what holds
    // the count here.
    waves().zombiesGoal = 1;
    // A stop for good has no event to wait for, so a fixed minute passes before the exact count is
    // compared.
    seconds(60.f);
    EXPECT_EQ(waves().zSpawned, 1 + ZSpawner::kGoalMargin);
}

TEST_F(ZombieWavesTest, SideViewSpawnersReportToTheirBarrierOnTheirLastZombie) {
    ASSERT_TRUE(survivor());
    exhaustLevelSpawners();
    LogCapture log;
    Object& barrierObj = scene().createObject("TestBarrier");
    // One for each side spawner made below: the first to finish takes it to 1, the second finishes
    // the countdown and the barrier goes inactive.
    barrierObj.addComponent<ZSpawnerBarrier>().spawnersTotalEmpty = 2;
    std::vector<ZSpawner*> made;
    for (int i = 0; i < 2; ++i) {
        Object& o = scene().createObject("SideSpawner" + std::to_string(i));
        // The object stays inactive until its fields are filled in, so the spawner does not start
        // work with default limits or without its barrier's name.
        o.setActive(false);
        o.transform().setPosition(survivorAt() + Vec3(8.f + 6.f * i, 0.f, 0.f));
        auto& s = o.addComponent<ZSpawner>();
        s.zombies = {"ZMan", "ZFat"};
        s.SideScroller = true;
        s.barrierName = "TestBarrier";
        // Unequal limits tell a spawner's last zombie from any other: the first is done after one,
        // the second after two.
        s.spawnLimit = i == 0 ? 1 : 2;
        s.periodOfSpawn = 0.5f;
        s.alwaysVisible = true;
        o.setActive(true);
        made.push_back(&s);
    }
    ASSERT_TRUE(runUntil([&] { return made[0]->spawnedByThis == 1; }, 20.f));
    EXPECT_TRUE(barrierObj.activeSelf());
    // The second spawner may have made a zombie by now too, but not its last, so just one report
    // is expected.
    EXPECT_EQ(barrierObj.getComponent<ZSpawnerBarrier>()->spawnersTotalEmpty, 1);
    ASSERT_TRUE(runUntil([&] { return made[1]->spawnedByThis == 2; }, 40.f));
    EXPECT_FALSE(barrierObj.activeSelf());
    EXPECT_EQ(log.count("Disable barrier"), 1);
}

// ---- navigation ---------------------------------------------------------------------------------

class ZombieSightTest : public ZombieWavesTest {
protected:
    // gtest builds a new fixture for each case, so the waves are stopped every time and the
    // zombies under test come from zombieAt.
    ZombieSightTest() { stopWaves(); }

    /// The game's zombie at `pos` looking along `facing`, made as a spawner makes it.
    ZombieNavAction* zombieAt(const Vec3& pos, const Vec3& facing) {
        // Creation goes through the room client, as does the removal in destroyZombie.
        Object* z = engine.service<RoomClient>()->instantiate(kZombie, pos, LookRotation(facing, kVec3Up));
        EXPECT_TRUE(z) << kZombie;
        return z ? z->getComponentInChildren<ZombieNavAction>(true) : nullptr;
    }
    // Both conditions are needed: a standing zombie may still hold a destination. Height is
    // ignored, so an offset of (1, 3, 1) measures about 1.41 and passes.
    static bool chasing(ZombieNavAction& nav, const Vec3& target) {
        const Vec3 d = nav.navAgent->destination() - target;
        return nav.anim->getFloat("Speed") > 0.5f && std::hypot(d.x, d.z) < 1.5f;
    }
    // Far enough from the survivor that chasing() cannot mistake one target for the other.
    Vec3 shotPlace() { return survivorAt() + Vec3(25.f, 0.f, -2.f); }
    void destroyZombie(ZombieNavAction& nav) {
        engine.service<RoomClient>()->destroy(nav.transform().root().object());
        // The frame lets the removal take effect; `nav` must not be used afterwards.
        engine.runFrames(1);
    }
};

TEST_F(ZombieSightTest, NothingHappensInTheFirstThreeSeconds) {
    ASSERT_TRUE(survivor());
    // Close by and facing the survivor, so that time alone can be what holds it back.
    ZombieNavAction* nav = zombieAt(survivorAt() + Vec3(6.f, 0.f, 0.f), {-1.f, 0.f, 0.f});
    ASSERT_TRUE(nav);
    const Vec3 start = nav->ragdoll_root->transform().position();
    seconds(2.9f);
    EXPECT_FALSE(nav->player.get());
    EXPECT_LT(Distance(nav->ragdoll_root->transform().position(), start), 0.05f);
    seconds(1.f);
    EXPECT_TRUE(nav->player.get()) << "the search after 3 s finds the survivor";
    EXPECT_TRUE(nav->anim->getBool("IsAware"));
}

TEST_F(ZombieSightTest, BehindTheZombieASurvivorIsHeardWithinFiftyUnits) {
    ASSERT_TRUE(survivor());
    struct Case {
        float behind;
        bool seen;
    };
    for (const Case& c : {Case{60.f, false}, Case{40.f, true}}) {
        SCOPED_TRACE(c.behind);
        // Looking away from the survivor, who stands `behind` units back.
        ZombieNavAction* nav = zombieAt(survivorAt() + Vec3(c.behind, 0.f, 0.f), {1.f, 0.f, 0.f});
        ASSERT_TRUE(nav);
        seconds(3.8f);
        // The search finds the survivor at both distances; what differs is whether the zombie goes
        // after them.
        ASSERT_TRUE(nav->player.get());
        EXPECT_LE(nav->visionAngle, -0.2f);
        EXPECT_EQ(chasing(*nav, survivorAt()), c.seen);
        if (!c.seen) {
            EXPECT_FALSE(nav->anim->getBool("IsAware"));
        }
        // Removed so that the next distance is tried with a single zombie in the scene.
        destroyZombie(*nav);
    }
}

TEST_F(ZombieSightTest, AWallWithinFiftyUnitsDoesNotHideTheSurvivor) {
    ASSERT_TRUE(survivor());
    // Behind the tall block at (20.5, 13.5), facing away.
    ZombieNavAction* nav = zombieAt({20.5f, 0.f, 25.f}, {0.f, 0.f, 1.f});
    ASSERT_TRUE(nav);
    seconds(0.2f);
    const Vec3 eye = nav->forwardSource->transform().position();
    // The ray uses the zombie's own mask and ends one unit above the survivor's position. A hit on
    // the player's layer would mean a clear view and make the case pointless.
    auto wall = Physics(scene()).linecast(eye, survivorAt() + Vec3(0.f, 1.f, 0.f), nav->lmask);
    ASSERT_TRUE(wall) << "something stands between them";
    EXPECT_NE(wall->object()->layer(), nav->playerLayer) << "and it is not the survivor";
    ASSERT_LT(Distance(eye, survivorAt()), 50.f);
    seconds(3.6f);
    EXPECT_TRUE(chasing(*nav, survivorAt()));
}

TEST_F(ZombieSightTest, OnlyAShotAfterItsBirthDrawsAZombie) {
    ASSERT_TRUE(survivor());
    auto& s = ZombieNavAction::shared(engine);
    s.lastShootPlace = shotPlace();
    s.lastShootTime = engine.time().time();
    // The gap puts the zombie's birth clearly later than the shot.
    seconds(0.1f);
    // Sixty units off and facing away, it does not notice the survivor, which leaves the shot as
    // the one lure.
    ZombieNavAction* nav = zombieAt(survivorAt() + Vec3(60.f, 0.f, 0.f), {1.f, 0.f, 0.f});
    ASSERT_TRUE(nav);
    seconds(4.f);
    EXPECT_FALSE(chasing(*nav, shotPlace())) << "a shot fired before it was made";
    EXPECT_FALSE(nav->pathToShootTriggered);

    // The place is the same as before; the newer time is what makes this shot count.
    s.lastShootPlace = shotPlace();
    s.lastShootTime = engine.time().time();
    seconds(0.6f);
    EXPECT_TRUE(nav->pathToShootTriggered);
    EXPECT_TRUE(chasing(*nav, shotPlace()));
}

TEST_F(ZombieSightTest, UnderFearAZombieBacksAwayFromTheSurvivor) {
    ASSERT_TRUE(survivor());
    auto& s = ZombieNavAction::shared(engine);
    ZombieNavAction* nav = zombieAt(survivorAt() + Vec3(12.f, 0.f, 0.f), {-1.f, 0.f, 0.f});
    ASSERT_TRUE(nav);
    // Set before the search at 3 s, so the zombie's first reaction is already under fear. The flag
    // is shared through the engine, not held by this zombie.
    s.isFear = true;
    seconds(3.6f);
    const Vec3 eye = nav->forwardSource->transform().position();
    // Five units from the eye, directly away from the survivor: from 12 units off, the goal lies
    // at about 17. The tolerance below allows for movement since the destination was set.
    const Vec3 away = eye - 5.f * nav->dirToPlayer;
    const Vec3 d = nav->navAgent->destination() - away;
    EXPECT_LT(std::hypot(d.x, d.z), 1.5f);
    // Checks the direction without relying on dirToPlayer, from which the expected point was
    // built.
    EXPECT_GT(Distance(nav->navAgent->destination(), survivorAt()), Distance(eye, survivorAt()));
    EXPECT_LT(Distance(s.lastShootPlace, survivorAt()), 0.5f) << "the survivor's place is the place to remember";
    seconds(3.f);
    EXPECT_GT(Distance(nav->ragdoll_root->transform().position(), survivorAt()), 12.f);
}

TEST_F(ZombieSightTest, AZombieThatLostALegCrawlsOnAfterTheSurvivor) {
    ASSERT_TRUE(survivor());
    ZombieNavAction* nav = zombieAt(survivorAt() + Vec3(14.f, 0.f, 0.f), {-1.f, 0.f, 0.f});
    ASSERT_TRUE(nav);
    seconds(4.f);
    ZombieManager& zm = *nav->zm.get();
    constexpr int kLeftLeg = 5;
    // Stops at the shot that takes the leg, since further hits could kill the zombie. The leg's
    // position is read anew for each shot because its owner keeps walking.
    for (int shot = 0; shot < 6 && !nav->anim->getBool("crowing"); ++shot) {
        RigidBody& leg = *zm.bodies[kLeftLeg].get();
        const Vec3 at = leg.position();
        const Vec3 from = at + Vec3(-3.f, 0.5f, 0.f);
        zm.BulletImpact(from, at, leg.object().handle(), 44, Normalized(from - at));
        engine.runFrames(1);
    }
    ASSERT_TRUE(nav->anim->getBool("crowing")) << "the leg is gone";
    ASSERT_FALSE(zm.isDead);
    seconds(0.5f);
    // Either state will do, as it may already have come within reach of the survivor.
    EXPECT_TRUE(nav->anim->isName(0, "Crawl") || nav->anim->isName(0, "CrawlAttack"));
    const float before = Distance(nav->ragdoll_root->transform().position(), survivorAt());
    seconds(5.f);
    EXPECT_LT(Distance(nav->ragdoll_root->transform().position(), survivorAt()), before - 0.5f) << "it crawls on";
}

// ---- ragdoll --------------------------------------------------------------------------------------

TEST_F(ZombieSightTest, TheRagdollTakesTheBodyInThePhysicsStepAfterTheDeathAndTheBodyGoes) {
    ASSERT_TRUE(survivor());
    ZombieNavAction* nav = zombieAt(survivorAt() + Vec3(70.f, 0.f, 0.f), {1.f, 0.f, 0.f});
    ASSERT_TRUE(nav);
    // This zombie did not come from a spawner, so the total is set by hand; removing the body must
    // bring it back to 0.
    waves().zombiesTotalOnScene = 1;
    seconds(1.f);
    ZombieManager& zm = *nav->zm.get();
    for (auto& b : zm.bodies) EXPECT_TRUE(b->isKinematic()) << "the animation drives the living body";
    zm.SetDead();
    EXPECT_TRUE(zm.bodies[0]->isKinematic());
    // A frame may pass without a physics step, so the loop below waits for the step counter to
    // change instead of running one frame.
    const int64_t steps = engine.time().fixedStepCount();
    while (engine.time().fixedStepCount() == steps) engine.runFrames(1);
    for (auto& b : zm.bodies) EXPECT_FALSE(b->isKinematic()) << "free from the first step on";
    EXPECT_FALSE(zm.animator->enabled());
    // The handle is taken while the object exists and yields null once it is destroyed, whereas
    // `zm` would then dangle.
    Handle<Object> root = zm.transform().root().object().handle();
    EXPECT_TRUE(runUntil([&] { return !root.get(); }, 40.f));
    EXPECT_EQ(waves().zombiesTotalOnScene, 0);
}

TEST_F(ZombieSightTest, AZombieKilledInItsFirstSecondLiesStillUnderItsAgent) {
    ASSERT_TRUE(survivor());
    ZombieNavAction* nav = zombieAt(survivorAt() + Vec3(8.f, 0.f, 0.f), {-1.f, 0.f, 0.f});
    ASSERT_TRUE(nav);
    // Death has to come before the agent is switched on at 1 s.
    seconds(0.3f);
    nav->zm->SetDead();
    seconds(0.1f);
    // Read after the ragdoll has had time to take over. An unchanged version rules out even a
    // write that leaves the root where it was, and the two seconds that follow run well past the 1
    // s mark.
    const uint64_t version = nav->ragdoll_root->transform().version();
    seconds(2.f);
    EXPECT_FALSE(nav->navAgent->enabled()) << "the agent the sight would switch on at 1 s stays off";
    EXPECT_EQ(nav->ragdoll_root->transform().version(), version) << "nothing drags the body's root along";
}

}  // namespace
}  // namespace zs
