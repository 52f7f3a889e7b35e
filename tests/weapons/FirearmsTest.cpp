// The firing classes on the survivor's own weapons in "map_template": what a press or a hold
// fires in each class, reloads, the peer's "no shooting" flag, pick-ups made while holstered,
// the drop chance, the ticker, and the bullets reaching the zombies' damage model.
#include "engine/anim/Animator.h"
#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"
#include "tests/weapons/WeaponsLevel.h"
#include "weapons/PP90Shooting.h"
#include "weapons/PressTriggerGun.h"
#include "zombies/ZombieNavAction.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

namespace zs {
namespace {

using namespace test;

constexpr int kChest = 9;

class FirearmsTest : public WeaponsLevel {
protected:
    /// Puts table entry `index` in hand at once (the pistol away), aiming at a point ahead.
    GunShootingBase& hold(int index) {
        weapon(kPistole)->setActive(false);
        weapon(index)->setActive(true);
        engine.runFrames(1);
        if (!aimPoint) {
            Object& p = scene().createObject("AimPoint");
            Transform& body = survivor()->animatorObj->transform();
            p.transform().setPosition(body.position() + body.forward() * 12.f + 1.3f * kVec3Up);
            aimPoint = &p;
        }
        aimAt(*aimPoint);
        return *gun(index);
    }
    GunShootingBase::Shared& shared() { return GunShootingBase::shared(engine); }
    /// A point at the middle of the chest's collider (the bone's origin lies at its lower edge,
    /// where a flinch can take the collider off the line).
    Object* chestOf(ZombieManager& z) {
        Object& chest = z.bodies[kChest]->object();
        const Collider* c = chest.getComponent<Collider>();
        Object& mark = scene().createObject("ChestAim", &chest.transform());
        mark.transform().setLocalPosition(c ? c->center() : kVec3Zero);
        return &mark;
    }

    Object* aimPoint = nullptr;
};

TEST_F(FirearmsTest, EachClassTurnsPressesIntoItsShots) {
    struct Case {
        const char* name;
        int weapon;
        int holdFrames;
        int shots;        // shots fired (sounds)
        int raysPerShot;
    };
    // Held for 60 frames: the semi-automatic classes fire once; the rifle every 0.1 s.
    const std::vector<Case> cases = {
        {"pistol", kPistole, 60, 1, 1},
        {"revolver", kRevolver, 60, 1, 1},
        {"shotgun", kShotgun, 60, 1, GunShootingBase::kPellets},
        {"sniper", kSniper, 60, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GunShootingBase& g = hold(c.weapon);
        seconds(2.f);
        const int shots = g.shotsFired, rays = g.raysCast(), ammo = g.currentAmmo;
        press("Fire1", c.holdFrames);
        seconds(1.5f);
        EXPECT_EQ(g.shotsFired - shots, c.shots);
        EXPECT_EQ(g.raysCast() - rays, c.shots * c.raysPerShot);
        EXPECT_EQ(ammo - g.currentAmmo, c.shots) << "one round per shot, whatever the pellets";
        weapon(c.weapon)->setActive(false);
    }

    GunShootingBase& rifle = hold(kRifle);
    const int before = rifle.shotsFired;
    press("Fire1", 60);
    EXPECT_GE(rifle.shotsFired - before, 9);
    EXPECT_LE(rifle.shotsFired - before, 12);
    const int after = rifle.shotsFired;
    seconds(0.5f);
    EXPECT_EQ(rifle.shotsFired, after) << "the automatic loop stops with the button";
}

TEST_F(FirearmsTest, NoClassFiresWhileShootingIsForbidden) {
    shared().forbidShoot = true;
    for (int w : {kPistole, kShotgun, kSniper, kPP90}) {
        GunShootingBase& g = hold(w);
        shared().forbidShoot = true;
        press("Fire1", 30);
        EXPECT_EQ(g.shotsFired, 0) << w;
        weapon(w)->setActive(false);
    }
    GunShootingBase& pp90 = hold(kPP90);
    shared().forbidShoot = true;
    in().updateButton("Fire1", true);
    seconds(0.3f);
    EXPECT_EQ(pp90.shotsFired, 0);
    shared().forbidShoot = false;
    seconds(0.3f);
    EXPECT_GT(pp90.shotsFired, 0) << "the automatic loop resumes once the flag is cleared";
    in().updateButton("Fire1", false);
}

TEST_F(FirearmsTest, EmptyMagazinesReloadAsEachClassDoes) {
    // Pistol type: the next press reloads, and the magazine goes in as the reload begins.
    GunShootingBase& pistol = hold(kPistole);
    pistol.currentAmmo = 0;
    const int spare = pistol.cartridges;
    in().updateButton("Fire1", true);
    engine.runFrames(1);
    EXPECT_EQ(pistol.currentAmmo, pistol.ammoInCartidge);
    EXPECT_EQ(pistol.cartridges, spare - 1);
    EXPECT_EQ(pistol.shotsFired, 0) << "the reloading press fires nothing";
    in().updateButton("Fire1", false);
    seconds(pistol.reloadTime + 0.2f);
    weapon(kPistole)->setActive(false);

    // Automatic: holding the button on an empty magazine reloads, the magazine goes in at the end.
    auto& rifle = static_cast<PP90Shooting&>(hold(kRifle));
    rifle.currentAmmo = 1;
    const int rifleSpare = rifle.cartridges;
    in().updateButton("Fire1", true);
    seconds(0.3f);
    EXPECT_EQ(rifle.shotsFired, 1);
    EXPECT_TRUE(rifle.isReloading);
    EXPECT_EQ(rifle.currentAmmo, 0);
    EXPECT_TRUE(survivor()->anim->getBool("IsReload"));
    seconds(rifle.reloadTime);
    EXPECT_FALSE(rifle.isReloading);
    EXPECT_EQ(rifle.cartridges, rifleSpare - 1);
    EXPECT_GT(rifle.shotsFired, 1) << "fire goes on after the reload";
    in().updateButton("Fire1", false);

    // Put away mid-reload: the magazine is used up and the next hold reloads again.
    rifle.currentAmmo = 0;
    in().updateButton("Fire1", true);
    seconds(0.2f);
    ASSERT_TRUE(rifle.isReloading);
    weapon(kRifle)->setActive(false);
    in().updateButton("Fire1", false);
    engine.runFrames(1);
    EXPECT_FALSE(rifle.isReloading);
    EXPECT_EQ(rifle.currentAmmo, 0);
    weapon(kRifle)->setActive(true);
    in().updateButton("Fire1", true);
    seconds(rifle.reloadTime + 0.3f);
    EXPECT_GT(rifle.currentAmmo, 0);
    in().updateButton("Fire1", false);
}

TEST_F(FirearmsTest, PickUpsMadeWhileHolsteredWaitForTheWeapon) {
    GunShootingBase& rifle = *gun(kRifle);
    ASSERT_FALSE(weapon(kRifle)->activeSelf());
    const int pistolSpare = gun(kPistole)->cartridges;
    // Two ammunition pick-ups, as the pick-up hands them over.
    for (int i = 0; i < 2; ++i) {
        for (int32_t& pending : shared().ammoPicked) ++pending;
        survivor()->object().broadcast("MSG_AmmoPicked");
    }
    EXPECT_EQ(gun(kPistole)->cartridges, pistolSpare + 2 * gun(kPistole)->pickCartridges);
    EXPECT_EQ(shared().ammoPicked[0], 0);
    EXPECT_EQ(shared().ammoPicked[1], 2);
    hold(kRifle);
    // A first enabling also loads the first magazine from the spares.
    EXPECT_EQ(rifle.cartridges, 4 - 1 + 2 * rifle.pickCartridges);
    EXPECT_EQ(shared().ammoPicked[1], 0);
}

TEST_F(FirearmsTest, TheDropChanceFollowsTheRoundsLeft) {
    GunShootingBase& rifle = hold(kRifle);
    const float now = static_cast<float>(engine.time().realtimeSinceStartup());
    struct Case {
        const char* name;
        float sinceDrop;
        int ammo, spare;
        float chance;
    };
    const float inf = std::numeric_limits<float>::infinity();
    const std::vector<Case> cases = {
        {"just after a drop", 5.f, 0, 0, 0.f},
        {"40 rounds", 21.f, 10, 1, 1.f},
        {"100 rounds", 21.f, 10, 3, 0.4f},
        {"nothing left", 21.f, 0, 0, inf},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        shared().lastLutTime = now - c.sinceDrop;
        rifle.currentAmmo = c.ammo;
        rifle.cartridges = c.spare;
        rifle.GetLutPossibility();
        EXPECT_FLOAT_EQ(shared().lutPossibility, c.chance);
    }
}

TEST_F(FirearmsTest, OnlyDrawnWeaponsTickAndTheTickerCountsMilliseconds) {
    EXPECT_TRUE(gun(kPistole)->tickerRunning());
    EXPECT_FALSE(gun(kSniper)->tickerRunning()) << "never drawn";
    GunShootingBase& rifle = hold(kRifle);
    ASSERT_TRUE(rifle.tickerRunning());
    const int32_t t0 = rifle.tickerTicks();
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    const int32_t t1 = rifle.tickerTicks();
    EXPECT_GE(t1 - t0, 20);
    EXPECT_LE(t1 - t0, 80);
    EXPECT_NEAR(rifle.tickerClock(), static_cast<float>(rifle.tickerTicks()) / 1000.f, 0.02f);
}

TEST_F(FirearmsTest, APistolKillsADefaultZombieInTwoChestHits) {
    ZombieManager& z = zombieAhead(4.f);
    engine.runFrames(2);
    ASSERT_FLOAT_EQ(z.health_upBody, 5.f);
    aimAt(*chestOf(z));
    const float before = ZombieNavAction::shared(engine).lastShootTime;
    press("Fire1");
    EXPECT_FLOAT_EQ(z.health_upBody, 2.f) << "code 38 takes 3";
    EXPECT_FALSE(z.isDead);
    EXPECT_GT(ZombieNavAction::shared(engine).lastShootTime, before) << "the shot calls the zombies";
    seconds(0.4f);
    press("Fire1");
    EXPECT_TRUE(z.isDead);
}

TEST_F(FirearmsTest, ASniperShotPassesThroughALineOfZombies) {
    hold(kSniper);
    // Three zombies in a row along the barrel, in the open.
    const Vec3 dir = openDirection();
    const Vec3 muzzle = gun(kSniper)->raycasterBullets->transform().position();
    std::vector<ZombieManager*> line;
    for (float d : {5.f, 9.f, 13.f}) {
        Vec3 at = muzzle + dir * d;
        at.y = survivorAt().y;
        line.push_back(&zombieAt(at));
    }
    engine.runFrames(2);
    aimAt(*chestOf(*line[0]));
    seconds(0.1f);
    press("Fire1");
    EXPECT_TRUE(line[0]->isDead);
    EXPECT_TRUE(runUntil([&] { return line[1]->isDead && line[2]->isDead; }, 4.f))
        << line[1]->isDead << " " << line[2]->isDead << " hits " << line[0]->health << " " << line[1]->health << " " << line[2]->health;
}

}  // namespace
}  // namespace zs
