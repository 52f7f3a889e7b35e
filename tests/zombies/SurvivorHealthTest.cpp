// The survivor's health on the real survivor in the real level "map_template", offline: zombie
// blows take armour before health in their bands and land at most once per pause, bullets and
// blasts by weapon code, the grenade once in a life, the medical pick-up, the dead zone's
// countdown and the death itself.
#include "engine/anim/Animator.h"
#include "engine/core/Log.h"
#include "hud/HUDProcessing.h"
#include "player/AttackHandler.h"
#include "player/ZPlayerInput.h"
#include "tests/zombies/MapLevel.h"

#include <gtest/gtest.h>

#include <vector>

namespace zs {
namespace {

using test::kFps;

// Drives the survivor's damage handler by direct calls and reads back armour, health, HUD and log,
// letting game time pass with seconds() where a pause or a countdown matters. The level and its
// survivor are built anew for each case by the base fixture, whose constructor runs first, so the
// handler can be looked up here. The lookup yields null when no survivor got ready in time, and
// the cases that use the handler assert it first.
class SurvivorHealthTest : public test::MapLevel {
protected:
    SurvivorHealthTest() {
        // These cases script every blow themselves: no waves.
        stopWaves();
        // The member hides the base method of the same name, hence the qualified call.
        health = MapLevel::health();
    }
    void blow() { health->toGetHit(health->object().handle()); }

    AttackHandler* health = nullptr;
};

TEST_F(SurvivorHealthTest, ZombieBlowsTakeArmourInBandsThenHealth) {
    ASSERT_TRUE(health);
    struct Step {
        float armor, hp;
    };
    // The steps add up without a reset, from 100 and 100. At armour 100, 80 and 60 a blow takes 20
    // armour; at 40 and 25 it takes 15 armour and 5 health; at 10 the armour goes and health drops
    // by 20.
    for (const Step& s : {Step{80, 100}, {60, 100}, {40, 100}, {25, 95}, {10, 90}, {0, 70}}) {
        blow();
        EXPECT_FLOAT_EQ(health->armor, s.armor);
        EXPECT_FLOAT_EQ(health->hp, s.hp);
        EXPECT_FLOAT_EQ(health->hud->f_armor, s.armor) << "the HUD follows";
        // Longer than the pause after a blow; too short a wait and the next step would be ignored.
        seconds(2.2f);
    }
}

TEST_F(SurvivorHealthTest, ASecondBlowDuringThePauseIsIgnored) {
    ASSERT_TRUE(health);
    blow();
    seconds(1.f);
    blow();
    EXPECT_FLOAT_EQ(health->armor, 80.f);
    seconds(1.3f);
    blow();
    EXPECT_FLOAT_EQ(health->armor, 60.f) << "after 2.1 s the next one lands";
}

TEST_F(SurvivorHealthTest, BulletsByWeaponCodeAndTheArmourRule) {
    ASSERT_TRUE(health);
    struct Case {
        float armorBefore;
        int32_t code;
        float armor, hp;
    };
    const Vec3 at = health->ac->object().transform().position() + Vec3(0.f, 1.f, 0.f);
    // At 60 the armour takes the whole hit and the excess is dropped, so health stays at 100; at
    // 30, code 44 costs both 7.5. The shots follow one another without a wait, so the pause
    // between blows does not hold for bullets.
    for (const Case& c : {Case{60, 50, 0, 100}, {30, 44, 22.5f, 92.5f}, {5, 38, 0, 95}, {100, 1000, 0, 100},
                          {0, 12345, 0, 99}}) {
        SCOPED_TRACE(c.code);
        health->hp = 100.f;
        health->armor = c.armorBefore;
        EXPECT_FALSE(health->BulletImpact(at + Vec3(0.f, 0.f, 5.f), at, health->object().handle(), c.code, kVec3Up));
        EXPECT_FLOAT_EQ(health->armor, c.armor);
        EXPECT_FLOAT_EQ(health->hp, c.hp);
    }
}

TEST_F(SurvivorHealthTest, BlastDamageByDistance) {
    struct Case {
        float d, damage;
    };
    // The values fit 50 + 100/(d*d), held between 52 and 150: 3 gives 61.11, 7.2 would give 51.93
    // and becomes 52, and 0 gives the cap.
    for (const Case& c : {Case{0.5f, 150.f}, {1.f, 150.f}, {2.f, 75.f}, {3.f, 50.f + 2.f * 50.f / 9.f}, {5.f, 54.f},
                          {7.f, 52.04f}, {7.2f, 52.f}, {0.f, 150.f}}) {
        SCOPED_TRACE(c.d);
        EXPECT_NEAR(AttackHandler::bulletDamage(99, c.d), c.damage, 0.01f);
    }
}

TEST_F(SurvivorHealthTest, AGrenadeHurtsOnceInALife) {
    ASSERT_TRUE(health);
    health->armor = 0.f;
    const Vec3 centre = health->ac->bodyPosition();
    health->GrenadeExplosion(centre + Vec3(3.f, 0.f, 0.f));
    EXPECT_NEAR(health->hp, 100.f - 61.11f, 0.01f);
    seconds(0.5f);
    // At 1 unit this blast would cost 150 and kill, so unchanged health proves that it was
    // ignored.
    health->GrenadeExplosion(centre + Vec3(1.f, 0.f, 0.f));
    EXPECT_NEAR(health->hp, 100.f - 61.11f, 0.01f);
}

TEST_F(SurvivorHealthTest, PickUpsStopAtAHundred) {
    ASSERT_TRUE(health);
    LogCapture log;
    health->hp = 80.f;
    health->LutMedical(50.f);
    EXPECT_FLOAT_EQ(health->hp, 100.f);
    health->armor = 70.f;
    health->LutArmor(-200.f);
    EXPECT_FLOAT_EQ(health->armor, 0.f) << "never below zero either";
    EXPECT_EQ(log.count("Medical picked"), 1);
    EXPECT_EQ(log.count("Armor picked"), 1);
}

TEST_F(SurvivorHealthTest, LeavingTheDeadZoneResetsTheCountdown) {
    ASSERT_TRUE(health);
    LogCapture log;
    health->EnterDeadzone();
    EXPECT_EQ(log.count("Entering dead zone"), 1);
    seconds(4.f);
    EXPECT_TRUE(health->hud->deadzoneAlarm->activeSelf());
    health->LeftDeadzone();
    EXPECT_FALSE(health->hud->deadzoneAlarm->activeSelf());
    EXPECT_EQ(health->hud->deadzoneSeconds, 10);
    // 4 s and 8 s together pass the ten, so a countdown still running would have killed by now.
    seconds(8.f);
    EXPECT_FALSE(health->isDead);
    EXPECT_FLOAT_EQ(health->hp, 100.f);
}

TEST_F(SurvivorHealthTest, TenSecondsInTheDeadZoneKillOnce) {
    ASSERT_TRUE(health);
    LogCapture log;
    health->EnterDeadzone();
    std::vector<int> alarm;
    for (int f = 0; f < 11 * kFps; ++f) {
        // Read before the frame runs, so the first entry is 10. A value is stored when it changes,
        // so a skipped second or a restart would show in the list.
        if (alarm.empty() || alarm.back() != health->hud->deadzoneSeconds) alarm.push_back(health->hud->deadzoneSeconds);
        engine.runFrames(1);
    }
    EXPECT_EQ(alarm, (std::vector<int>{10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0}));
    EXPECT_EQ(log.count("YOU ARE DEAD!"), 1);
    EXPECT_TRUE(health->isDead);
    EXPECT_TRUE(health->zInput->isDead) << "the input answers no buttons";
    EXPECT_TRUE(health->ac->getBool("IsDead"));
    EXPECT_FLOAT_EQ(health->ac->getLayerWeight(1), 0.f);
    EXPECT_FLOAT_EQ(health->hp, 0.f);
    // Dead is dead: bullets report no kill and pick-ups change nothing that matters.
    EXPECT_FALSE(health->BulletImpact(kVec3Zero, kVec3Up, health->object().handle(), 50, kVec3Up));
    health->RPC_SetPlayerDead();
    seconds(1.f);
    EXPECT_EQ(log.count("is dead"), 1);
}

}  // namespace
}  // namespace zs
