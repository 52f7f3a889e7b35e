// The flamethrower on the survivor's own weapon in "map_template": the game's zombie set alight
// by the stream and burning to death, the fuel tank running dry and changing, the flame going on
// under the peer's "no shooting" flag, and the weapon's light following the night setting.
#include "engine/physics/RigidBody.h"
#include "engine/render/Light.h"
#include "engine/render/ParticleSystem.h"
#include "tests/weapons/WeaponsLevel.h"
#include "weapons/FirethrowerShooting.h"
#include "weapons/LighterEnable.h"

#include <gtest/gtest.h>

namespace zs {
namespace {

using namespace test;

constexpr int kChest = 9;

class FlamethrowerTest : public WeaponsLevel {
protected:
    /// The flamethrower in hand at once (the pistol away).
    FirethrowerShooting& holdFlamer() {
        weapon(kPistole)->setActive(false);
        weapon(kFlamer)->setActive(true);
        engine.runFrames(1);
        return *weapon(kFlamer)->getComponent<FirethrowerShooting>();
    }
    void holdFire(bool on) { in().updateButton("Fire1", on); }
};

TEST_F(FlamethrowerTest, AZombieInTheFlameCatchesFireOnceAndBurnsToDeath) {
    ZombieManager& z = zombieAhead(4.f);
    FirethrowerShooting& f = holdFlamer();
    f.aimTarget = z.bodies[kChest]->object().handle();
    ASSERT_NE(f.ps.get(), nullptr);
    holdFire(true);
    ASSERT_TRUE(runUntil([&] { return !z.notOnFire; }, 3.f)) << "the stream never reached the zombie";
    EXPECT_TRUE(f.flameOn());
    seconds(1.f);
    holdFire(false);
    auto* trigger = z.object().getComponent<FirethrowerAttackTrigger>();
    ASSERT_NE(trigger, nullptr);
    EXPECT_TRUE(trigger->runOnce);
    EXPECT_EQ(f.ps->object().getComponent<FirethrowerFlame>()->zombiesReached, 1)
        << "one trigger however many particles hit";
    EXPECT_TRUE(runUntil([&] { return z.isDead; }, 12.f)) << "a burning zombie dies of it";
    EXPECT_LT(f.currentAmmo, f.ammoInCartidge) << "the flame burnt fuel";
    EXPECT_FALSE(f.flameOn());
}

TEST_F(FlamethrowerTest, AnEmptyTankChangesWhileSpareTanksLastThenStaysEmpty) {
    FirethrowerShooting& f = holdFlamer();
    EXPECT_EQ(f.cartridges, f.defaultCartdidges - 1) << "one tank loaded at creation";
    EXPECT_FLOAT_EQ(f.currentAmmo, f.ammoInCartidge);
    f.currentAmmo = 0.1f;  // five physics steps of flame
    holdFire(true);
    seconds(0.5f);
    EXPECT_TRUE(f.isReloading);
    EXPECT_FALSE(f.flameOn());
    EXPECT_EQ(f.cartridges, 0);
    EXPECT_EQ(f.tankChanges, 1);
    seconds(2.f);
    EXPECT_FALSE(f.isReloading);
    EXPECT_TRUE(f.flameOn()) << "a full spare tank: the flame is back";
    EXPECT_GT(f.currentAmmo, f.ammoInCartidge - 1.f);

    // No spare left: a new two-second change each time the last ends, the tank staying empty.
    f.currentAmmo = 0.1f;
    seconds(0.5f);
    const int changes = f.tankChanges;
    seconds(4.2f);
    EXPECT_EQ(f.tankChanges - changes, 2);
    EXPECT_FLOAT_EQ(f.currentAmmo, 0.f);
    EXPECT_FALSE(f.flameOn());
    holdFire(false);

    // An ammunition pick-up brings a tank for the next change.
    weapon(kFlamer)->send("MSG_AmmoPicked");
    EXPECT_EQ(f.cartridges, 1);
    holdFire(true);
    EXPECT_TRUE(runUntil([&] { return f.flameOn(); }, 5.f));
    EXPECT_EQ(f.cartridges, 0);
    holdFire(false);
}

TEST_F(FlamethrowerTest, UnderTheNoShootingFlagABurningFlameGoesOn) {
    FirethrowerShooting& f = holdFlamer();
    holdFire(true);
    seconds(0.2f);
    ASSERT_TRUE(f.flameOn());
    GunShootingBase::shared(engine).forbidShoot = true;
    holdFire(false);
    const float fuel = f.currentAmmo;
    seconds(1.f);
    EXPECT_TRUE(f.flameOn()) << "the button is not looked at";
    EXPECT_NEAR(fuel - f.currentAmmo, 50 * FirethrowerShooting::kBurnPerStep, 0.1f);
    GunShootingBase::shared(engine).forbidShoot = false;
    engine.runFrames(1);
    EXPECT_FALSE(f.flameOn());
    EXPECT_EQ(FirethrowerShooting::shownFuel(39.99f), 39);
}

TEST_F(FlamethrowerTest, TheFlamesLightFollowsTheNightSetting) {
    for (bool night : {true, false, true}) {
        SCOPED_TRACE(night ? "night" : "day");
        LighterEnable::shared(engine).isEnabled = night;
        weapon(kFlamer)->setActive(false);
        holdFlamer();
        auto* lighter = weapon(kFlamer)->getComponentInChildren<LighterEnable>(true);
        ASSERT_NE(lighter, nullptr);
        Light* light = lighter->lightSource.get();
        ASSERT_NE(light, nullptr);
        EXPECT_EQ(light->enabled(), night);
        if (night) {
            EXPECT_FLOAT_EQ(light->range(), LighterEnable::kRange);
            EXPECT_FLOAT_EQ(light->intensity(), LighterEnable::kIntensity);
        }
    }
}

}  // namespace
}  // namespace zs
