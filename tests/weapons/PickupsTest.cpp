// The pick-ups and zones of "map_template" taken by the real survivor walking into them: the four
// kinds of pick-up, ammunition for holstered weapons, the zombies' dropped box, the restricted
// area and its belt (ignored for the survivor's first 5 seconds) and the barrier.
#include "content/PickupTemplates.h"
#include "content/ZombieTemplates.h"
#include "engine/core/Log.h"
#include "engine/physics/RigidBody.h"
#include "hud/HUDProcessing.h"
#include "player/AttackHandler.h"
#include "tests/weapons/WeaponsLevel.h"
#include "weapons/LutPickup.h"
#include "weapons/LutWeapon.h"

#include <gtest/gtest.h>

#include <string>

namespace zs {
namespace {

using namespace test;

class PickupsTest : public WeaponsLevel {
protected:
    LutPickup& trigger() { return *survivor()->getComponentInChildren<LutPickup>(); }
    /// Puts the survivor's body at `p` (the pick-up trigger follows at the next physics step).
    void standAt(const Vec3& p) {
        survivor()->animatorObj->transform().setPosition(p);
        engine.runFrames(3);
    }
    /// The pick-up `name` laid at the survivor's feet; its handle.
    Handle<Object> dropAtFeet(const std::string& name) {
        Object* o = scene().instantiate(name, survivorAt() + Vec3(0.f, 0.f, 0.2f));
        EXPECT_NE(o, nullptr) << name;
        Handle<Object> h = o ? o->handle() : Handle<Object>();
        engine.runFrames(3);
        return h;
    }
    Vec3 centreOf(const char* name) { return scene().find(name)->transform().position(); }
    GunShootingBase::Shared& guns() { return GunShootingBase::shared(engine); }
};

TEST_F(PickupsTest, MedicalKitAndArmourHealByTheirAmount) {
    AttackHandler* h = health();
    ASSERT_TRUE(h);
    struct Case {
        const char* pickup;
        float hp, armor;        // before
        float hpAfter, armorAfter;
        const char* line;
    };
    for (const Case& c : {Case{"lut_medkit", 80.f, 0.f, 100.f, 0.f, "Medical picked"},
                          Case{"lut_medkit", 20.f, 0.f, 70.f, 0.f, "Medical picked"},
                          Case{"lut_armor", 100.f, 30.f, 100.f, 80.f, "Armor picked"}}) {
        SCOPED_TRACE(c.pickup);
        LogCapture log;
        h->hp = c.hp;
        h->armor = c.armor;
        Handle<Object> p = dropAtFeet(c.pickup);
        EXPECT_FALSE(p) << "taken and removed";
        EXPECT_FLOAT_EQ(h->hp, c.hpAfter);
        EXPECT_FLOAT_EQ(h->armor, c.armorAfter);
        EXPECT_EQ(log.count(c.line), 1);
    }
}

TEST_F(PickupsTest, AmmunitionWhileTheRifleIsHolsteredWaitsForIt) {
    arm({kPistole, kRifle});
    GunShootingBase* pistol = gun(kPistole);
    GunShootingBase* rifle = gun(kRifle);
    ASSERT_TRUE(pistol && rifle);
    ASSERT_TRUE(weapon(kPistole)->activeSelf());
    const int32_t pistolMags = pistol->cartridges, rifleMags = rifle->cartridges;
    const int32_t grenades = survivor()->grenadeCount;
    Handle<Object> box = dropAtFeet(std::string(PickupTemplates::kAmmo));
    EXPECT_FALSE(box);
    EXPECT_EQ(pistol->cartridges, pistolMags + pistol->pickCartridges) << "the pistol in hand at once";
    EXPECT_EQ(guns().ammoPicked[0], 0);
    EXPECT_EQ(guns().ammoPicked[1], 1) << "one waiting for the rifle";
    EXPECT_EQ(rifle->cartridges, rifleMags);
    EXPECT_EQ(survivor()->grenadeCount, grenades + 1) << "and a grenade";
    manager().SwitchToNextWeapon();
    seconds(1.5f);
    ASSERT_TRUE(weapon(kRifle)->activeSelf());
    // Its first enabling loads a magazine from the spares, then the waiting pick-up is added.
    EXPECT_EQ(rifle->cartridges, rifleMags - 1 + rifle->pickCartridges);
    EXPECT_EQ(guns().ammoPicked[1], 0);
}

TEST_F(PickupsTest, AWeaponPickUpFillsItsSlotUnlessItsNumberAndNameDisagree) {
    LogCapture log;
    Handle<Object> shotgun = dropAtFeet(PickupTemplates::weaponTemplate("shotgun"));
    EXPECT_FALSE(shotgun);
    EXPECT_EQ(manager().rifle2_ID, kShotgun);
    // A pick-up whose number is another weapon's: taken and gone, the inventory as it was.
    Object* wrong = scene().instantiate(PickupTemplates::weaponTemplate("sniper"), survivorAt() + Vec3(0.f, 0.f, 30.f));
    ASSERT_TRUE(wrong);
    wrong->getComponentInChildren<LutWeapon>()->slot = kRifle;
    wrong->transform().setPosition(survivorAt());
    Handle<Object> w = wrong->handle();
    engine.runFrames(3);
    EXPECT_FALSE(w);
    EXPECT_EQ(manager().rifle2_ID, kShotgun);
    EXPECT_EQ(manager().rifle1_ID, -1);
    EXPECT_TRUE(log.contains("Wrong weapon name!"));
}

TEST_F(PickupsTest, TheZombiesDroppedBoxFallsAndIsAmmunition) {
    Object* box = scene().instantiate(std::string(ZombieTemplates::kLootTemplate), survivorAt() + Vec3(2.f, 1.2f, 0.f));
    ASSERT_TRUE(box);
    Handle<Object> h = box->handle();
    box->getComponent<RigidBody>()->addForce((kVec3Up + 0.25f * kVec3Right) * 30.f, ForceMode::Impulse);
    // Thrown up as a dying zombie throws it, it comes down a few metres away.
    seconds(5.f);
    ASSERT_TRUE(h) << "nobody stood where it fell";
    const Vec3 lies = h->transform().position();
    EXPECT_LT(lies.y, survivorAt().y + 0.4f) << "on the ground";
    EXPECT_LT(Magnitude(h->getComponent<RigidBody>()->velocity()), 0.5f);
    const int32_t pending = guns().ammoPicked[2];
    standAt(Vec3(lies.x, survivorAt().y, lies.z));
    EXPECT_FALSE(h);
    EXPECT_EQ(guns().ammoPicked[2], pending + 1);
}

TEST_F(PickupsTest, TheRestrictedAreaCountsOnlyAfterTheFirstFiveSeconds) {
    AttackHandler* h = health();
    ASSERT_TRUE(h);
    LogCapture log;
    const Vec3 home = survivorAt();
    const Vec3 dead = centreOf("deadzone_West");
    ASSERT_TRUE(trigger().ignoreZoneLimiter);
    standAt(dead);
    standAt(home);
    EXPECT_EQ(log.count("Entering dead zone"), 0) << "ignored at first";
    seconds(4.f);
    EXPECT_FALSE(trigger().ignoreZoneLimiter);
    // Through the belt into the area: the alarm first, then the countdown.
    standAt(centreOf("proximity_West") + Vec3(1.8f, 0.f, 0.f));
    EXPECT_TRUE(h->hud->proximityAlarm->activeSelf());
    standAt(dead);
    EXPECT_EQ(log.count("Entering dead zone"), 1);
    seconds(4.f);
    EXPECT_EQ(h->hud->deadzoneSeconds, 6);
    standAt(home);
    EXPECT_FALSE(h->hud->deadzoneAlarm->activeSelf()) << "out again: the count is reset";
    EXPECT_EQ(h->hud->deadzoneSeconds, 10);
    EXPECT_FALSE(h->hud->proximityAlarm->activeSelf());
    seconds(7.f);
    EXPECT_FALSE(h->isDead);
}

TEST_F(PickupsTest, ABarrierHoldsTheSurvivorBackUntilItLeaves) {
    LutPickup& t = trigger();
    Object* warning = t.mustClearWarning.get();
    ASSERT_TRUE(warning);
    EXPECT_FALSE(warning->activeSelf());
    const Vec3 home = survivorAt();
    standAt(centreOf("barrier_East0"));
    EXPECT_FLOAT_EQ(survivor()->horizontalClamp, 0.f);
    EXPECT_TRUE(warning->activeSelf());
    seconds(1.f);
    EXPECT_FLOAT_EQ(survivor()->horizontalClamp, 0.f) << "held while it stays";
    standAt(home);
    seconds(0.6f);
    EXPECT_FLOAT_EQ(survivor()->horizontalClamp, 1.f);
    EXPECT_FALSE(warning->activeSelf());
}

}  // namespace
}  // namespace zs
