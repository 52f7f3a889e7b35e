// The survivor's inventory in "map_template": the pistol in hand after start with its grip and
// code, the switch cycle by armed slots, presses during a hand-over, pick-ups, bots, and the
// tables and numbers that do not fit.
#include "engine/core/Log.h"
#include "player/PlayerMovement.h"
#include "tests/weapons/WeaponsLevel.h"

#include <gtest/gtest.h>

#include <vector>

namespace zs {
namespace {

using namespace test;

// The inventory's numbers and flags change as soon as a press or pick-up is handled, while the
// weapon objects follow later in a timed hand-over. The cases therefore check numbers at once and
// objects after a wait. The fixture has already waited for the first hand-over, so each case
// starts with the pistol out.
class WeaponManagerTest : public WeaponsLevel {};

TEST_F(WeaponManagerTest, ThePistolIsInHandWithItsGripAndCode) {
    EXPECT_EQ(activeWeapons(), std::vector<int>{kPistole});
    PlayerMovement& pm = *survivor();
    EXPECT_EQ(pm.weaponType, 38);
    EXPECT_EQ(pm.weaponSlot, 0);
    ASSERT_NE(pm.LHandIK_Weapon.get(), nullptr);
    EXPECT_EQ(pm.LHandIK_Weapon->name(), "LHandIK");
    // The name does not tell whose grip this is; the parent does.
    EXPECT_TRUE(pm.LHandIK_Weapon->transform().isChildOf(weapon(kPistole)->transform()));
    EXPECT_EQ(gun(kPistole)->aimTarget.get(), pm.aimTarget.get()) << "the barrel turns to the survivor's aim";
    // Held in the right hand, the barrel pointing where the survivor faces.
    Transform& body = pm.animatorObj->transform();
    const Vec3 barrel = weapon(kPistole)->transform().forward();
    // For unit vectors, 0.6 allows about 53 degrees between the barrel and the body's facing,
    // leaving room for the pose of the hand.
    EXPECT_GT(Dot(barrel, body.forward()), 0.6f) << "barrel " << barrel.x << " " << barrel.y << " " << barrel.z;
    EXPECT_LT(Distance(weapon(kPistole)->transform().position(), body.position() + 1.2f * kVec3Up), 0.9f);
}

TEST_F(WeaponManagerTest, WeaponPressesFollowTheArmedSlots) {
    struct Case {
        const char* name;
        std::vector<int> armed;
        // Weapon in hand after each press.
        std::vector<int> inHand;
        std::vector<int32_t> codes;
    };
    // Slot 0 holds pistols, slots 1 and 2 rifles, and empty slots are skipped. With the desert in
    // slot 0 and the shotgun in slot 2, presses go 0 to 2, back to 0, then 2 again. The revolver
    // and the desert share code 44, so the code alone does not identify the weapon.
    const std::vector<Case> cases = {
        {"pistol only", {kPistole}, {kPistole, kPistole}, {38, 38}},
        {"rifle 2 only", {kDesert, kShotgun}, {kShotgun, kDesert, kShotgun}, {442, 44, 442}},
        {"both rifles", {kRevolver, kPP90, kSniper}, {kPP90, kSniper, kRevolver, kPP90}, {380, 50, 44, 380}},
        {"flamer in slot 2", {kPistole, kRifle, kFlamer}, {kRifle, kFlamer, kPistole}, {556, 666, 38}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Empties both rifle slots (-1) so that no weapon of the previous case joins the cycle.
        // The pistol slot needs no clearing, as every case arms a weapon for it.
        manager().rifle1_ID = manager().rifle2_ID = -1;
        arm(c.armed);
        for (size_t i = 0; i < c.inHand.size(); ++i) {
            press("Weapon");
            // Longer than a hand-over, so the next press starts from a settled weapon.
            seconds(1.6f);
            EXPECT_EQ(activeWeapons(), std::vector<int>{c.inHand[i]}) << "press " << i;
            EXPECT_EQ(survivor()->weaponType, c.codes[i]) << "press " << i;
            EXPECT_EQ(survivor()->weaponSlot, manager().weaponNumber);
        }
    }
}

TEST_F(WeaponManagerTest, ASecondPressDuringAHandOverStartsTheNextOne) {
    arm({kPistole, kRifle, kSniper});
    // Arming may itself have started switches, so the count is taken after it.
    const int before = manager().switchesStarted;
    press("Weapon");
    EXPECT_EQ(manager().weaponNumber, 1);
    EXPECT_EQ(survivor()->LHandIK_Weapon.get(), nullptr) << "the grip lets go during a hand-over";
    // Short enough to leave the first hand-over unfinished when the second press comes.
    seconds(0.2f);
    press("Weapon");
    EXPECT_EQ(manager().weaponNumber, 2) << "no busy lock: the second press goes on from slot 1";
    seconds(2.f);
    EXPECT_EQ(manager().switchesStarted, before + 2);
    // Both switches were started, yet the rifle of the first must not show up late beside the
    // sniper.
    EXPECT_EQ(activeWeapons(), std::vector<int>{kSniper});
    EXPECT_EQ(survivor()->weaponType, 50);
    ASSERT_NE(survivor()->LHandIK_Weapon.get(), nullptr);
    EXPECT_TRUE(survivor()->LHandIK_Weapon->transform().isChildOf(weapon(kSniper)->transform()));
}

TEST_F(WeaponManagerTest, APickUpTakesItsSlotAndDisarmsTheWeaponItReplaces) {
    arm({kPistole, kPP90});
    // Same slot as the one in hand: swapped in place.
    manager().MSG_WeaponPicked("desert", kDesert);
    EXPECT_EQ(manager().pistol_ID, kDesert);
    // The table is updated within the call, ahead of the objects: the pistol is already disarmed
    // here while still being shown below.
    EXPECT_FALSE(manager().wp.wConf[kPistole].en);
    EXPECT_FALSE(manager().wp.wConf[kPistole].avail);
    EXPECT_TRUE(manager().wp.wConf[kDesert].en && manager().wp.wConf[kDesert].avail);
    seconds(0.5f);
    EXPECT_EQ(activeWeapons(), std::vector<int>{kPistole}) << "swapped only after 0.7 s";
    // 1.2 s after the pick-up in total, past the 0.7 s swap.
    seconds(0.7f);
    EXPECT_EQ(activeWeapons(), std::vector<int>{kDesert});
    ASSERT_NE(survivor()->LHandIK_Weapon.get(), nullptr);

    // Another slot: switched to it.
    manager().MSG_WeaponPicked("rifle", kRifle);
    seconds(1.6f);
    EXPECT_EQ(manager().rifle1_ID, kRifle);
    // The PP90 loses its slot although it was not in hand: being replaced depends on the slot, not
    // on what is held.
    EXPECT_FALSE(manager().wp.wConf[kPP90].en);
    EXPECT_EQ(activeWeapons(), std::vector<int>{kRifle});
    EXPECT_EQ(survivor()->weaponSlot, 1);

    LogCapture log;
    // The name belongs to another entry than the number. The pick-up must be refused before the
    // slot or the table is written, as the next checks show.
    manager().MSG_WeaponPicked("rifle", kSniper);
    EXPECT_TRUE(log.contains("Wrong weapon name! rifle != "));
    EXPECT_EQ(manager().rifle2_ID, -1);
    EXPECT_FALSE(manager().wp.wConf[kSniper].en);
}

TEST_F(WeaponManagerTest, ABotHoldsOneOfTheEntriesFourToEight) {
    for (const char* bot : {"Mult_MainPlayerLocal_M", "Mult_MainPlayerLocal_F"}) {
        SCOPED_TRACE(bot);
        Object* o = scene().instantiate(bot, survivorAt() + Vec3(3.f, 0.f, 0.f));
        ASSERT_NE(o, nullptr);
        // Set before time runs on, so that the bot's start-up hand-over already finds it.
        o->getComponent<ZPlayerInput>()->isAI = true;
        seconds(2.5f);
        auto& wm = *o->getComponent<WeaponManager>();
        // activeWeapons() reads the survivor's inventory, so the bot's is walked here.
        std::vector<int> shown;
        for (size_t i = 0; i < wm.weapons.size(); ++i)
            if (wm.weapons[i]->activeSelf()) shown.push_back(static_cast<int>(i));
        // Stops here unless exactly one weapon shows, since shown[0] is read next. Which entry it
        // is may vary, so the range is checked.
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_GE(shown[0], 4);
        EXPECT_LE(shown[0], 8);
    }
}

TEST_F(WeaponManagerTest, TablesAndNumbersThatDoNotFitFallBackToThePistolSlot) {
    LogCapture log;
    // A table from a peer that does not decode: the default table, the pistol in hand.
    manager().RPC_SetWeapons("not a weapon table at all");
    seconds(1.5f);
    EXPECT_EQ(activeWeapons(), std::vector<int>{kPistole});

    // A slot naming an entry the survivor has no weapon object for: the pistol slot, logged once.
    WeaponsClass longer;
    // The table now ends at index 11, a copy of the rifle's entry under a new name. It decodes
    // properly but has more entries than the survivor has weapon objects.
    longer.wConf.resize(12, longer.wConf[kRifle]);
    longer.wConf[11].name = "railgun";
    manager().RPC_SetWeapons(Constants::getWeaponsB64(longer));
    seconds(1.5f);
    manager().rifle1_ID = 11;
    // Slot 1 now names entry 11, so presses that reach it must fall back to the pistol. Three
    // presses must still log a single line.
    for (int i = 0; i < 3; ++i) {
        press("Weapon");
        seconds(1.6f);
        EXPECT_EQ(activeWeapons(), std::vector<int>{kPistole});
    }
    EXPECT_EQ(log.count("the pistol slot is used"), 1);
    // Unlike 11, which is in the table but has no object, 42 lies beyond the table's 12 entries
    // and must be turned down before an entry is looked up.
    manager().MSG_WeaponPicked("railgun", 42);
    EXPECT_TRUE(log.contains("outside the weapon table"));
    EXPECT_EQ(activeWeapons(), std::vector<int>{kPistole});
}

}  // namespace
}  // namespace zs
