// The zombie's body damage model on the game's own zombie: hits by weapon code per part, heads,
// bellies, lower legs in two stages, arms shot off in either order, sniper bursts, explosions
// and the death push; the distance-driven parameters, fire and the kill statistics.
#include "tests/zombies/ZombieFixture.h"

#include "engine/anim/Animator.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/physics/ConfigurableJoint.h"
#include "engine/physics/RigidBody.h"
#include "engine/physics/SphereCollider.h"
#include "hud/HUDProcessing.h"
#include "hud/NoticeSounds.h"
#include "hud/radarProcessing.h"
#include "net/NetStream.h"
#include "weapons/GunShootingBase.h"
#include "zombies/ZombieManager.h"

#include <gtest/gtest.h>

#include <cmath>

namespace zs {
namespace {

using test::ZombieFixture;
using P = test::Part;

// Spawns zombies and strikes them through hit() or the manager's own calls, then reads the result
// from flags, skins, loose `_Phys` parts and the animator. Where a routine works over time, frames
// have to run before the check. Kill counts, radar dots, the headshot flag and the drop settings
// are shared by the whole engine and not kept per zombie, so the loops over weapons compare a
// count with the value read before the hit, or lower the flag first.
class ZombieDamage : public ZombieFixture {};

// A key that was never counted reads as 0; find() keeps the question from adding it to the shared
// map.
int stat(Engine& e, const char* key) {
    auto& s = HUDProcessing::shared(e).fragStat;
    auto it = s.find(key);
    return it == s.end() ? 0 : it->second;
}

TEST_F(ZombieDamage, TorsoHitsKillByTheWeaponsTable) {
    struct Case {
        const char* name;
        int32_t code;
        P part;
        int hitsToKill;
        const char* key;
    };
    const Case cases[] = {
        {"pistol 38 on the chest", 38, P::UpTorso, 2, "frags_pistols"},
        {"rifle 556 on the chest", 556, P::UpTorso, 5, "frags_556"},
        {"rifle 380 on the pelvis", 380, P::Hips, 2, "frags_556"},
        {"pistol 44 on the chest", 44, P::UpTorso, 1, "frags_pistols"},
        {"12.7 on the pelvis", 440, P::Hips, 1, "frags_127"},
        {"shotgun on the chest", 442, P::UpTorso, 1, "frags_shotgun"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZombieManager& z = spawn();
        // Read per case because keys come back: the second pistol row expects frags_pistols to go
        // from 1 to 2.
        const int before = stat(engine, c.key);
        // Hits before the last must leave it alive: rifle 556 on the chest gets four of them here
        // and kills with the fifth below. With one hit to kill, the loop does nothing.
        for (int i = 1; i < c.hitsToKill; ++i) {
            hit(z, c.part, c.code);
            ASSERT_FALSE(z.isDead) << "after hit " << i;
        }
        hit(z, c.part, c.code);
        EXPECT_TRUE(z.isDead);
        EXPECT_EQ(stat(engine, c.key), before + 1);
        // Further hits on the dead body count nothing more.
        const int kills = HUDProcessing::shared(engine).i_frags_zombies;
        hit(z, c.part, c.code);
        EXPECT_EQ(HUDProcessing::shared(engine).i_frags_zombies, kills);
    }
}

TEST_F(ZombieDamage, AnOpenedBellyKillsSecondsLaterOrAtTheNextTorsoHit) {
    // P::Count stands for no further hit, the branch that waits; the other three strike once more.
    for (P next : {P::Count, P::UpTorso, P::LowTorso, P::Hips}) {
        SCOPED_TRACE(static_cast<int>(next));
        ZombieManager& z = spawn();
        // Four rifle hits leave the belly shut. The fifth takes health_Body to exactly zero, swaps
        // skin 11 for 12 and shows the liver pieces.
        for (int i = 0; i < 4; ++i) hit(z, P::LowTorso, 556);
        EXPECT_GT(z.health_Body, 0.f);
        EXPECT_FALSE(skin(z, 12)->activeSelf());
        hit(z, P::LowTorso, 556);
        EXPECT_EQ(z.health_Body, 0.f);
        EXPECT_FALSE(z.isDead) << "the belly opens; death comes later";
        EXPECT_TRUE(z.optCanceled);
        EXPECT_FALSE(skin(z, 11)->activeSelf());
        EXPECT_TRUE(skin(z, 12)->activeSelf());
        for (const Handle<Object>& piece : z.liver) EXPECT_TRUE(piece->activeInHierarchy());
        if (next == P::Count) {
            const float opened = engine.time().time();
            ASSERT_TRUE(runUntil([&] { return z.isDead; }, 11.f));
            const float after = engine.time().time() - opened;
            // Death falls between 5 and 10 s after the opening. The 0.05 s on either side allows
            // for whole frames, and the 11 s limit above ends the wait soon after the latest valid
            // time.
            EXPECT_GE(after, 5.f - 0.05f);
            EXPECT_LE(after, 10.f + 0.05f);
        } else {
            hit(z, next, 556);
            EXPECT_TRUE(z.isDead);
        }
    }
}

TEST_F(ZombieDamage, ARifleHeadShotTakesTheHeadSevenTimesInTenOtherWeaponsAlways) {
    int off = 0;
    constexpr int kZombies = 60;
    for (int i = 0; i < kZombies; ++i) {
        ZombieManager& z = spawn();
        const int before = stat(engine, "headshots");
        hit(z, P::Head, 556);
        // The shared headshot count tells which way chance went for this zombie, and both outcomes
        // have their own checks.
        if (stat(engine, "headshots") > before) {
            ++off;
            EXPECT_TRUE(z.optCanceled);
            EXPECT_FALSE(z.head_Skin->activeSelf());
            EXPECT_TRUE(skin(z, 1)->activeSelf()) << "the neck stump shows";
        } else {
            EXPECT_FALSE(z.isDead) << "a head left on does no harm";
            EXPECT_FALSE(z.optCanceled) << "the one-piece skin stays";
        }
        // Removed by its root, so that sixty zombies do not pile up in the scene.
        z.object().scene().destroy(z.transform().root().object());
    }
    EXPECT_EQ(stat(engine, "headshots"), off);
    // Seven in ten of 60 is 42, with a standard deviation of about 3.5, so the limits of 30 and 54
    // leave more than three deviations for chance on both sides.
    EXPECT_GT(off, kZombies * 5 / 10);
    EXPECT_LT(off, kZombies * 9 / 10);

    for (int32_t code : {38, 44, 50, 380, 440, 442, 1000}) {
        SCOPED_TRACE(code);
        // The flag is shared and may still be up from an earlier headshot, which would satisfy the
        // check below.
        NoticeSounds::shared(engine).headshotTrigger = false;
        ZombieManager& z = spawn();
        hit(z, P::Head, code);
        EXPECT_TRUE(z.optCanceled);
        EXPECT_FALSE(z.head_Skin->activeSelf());
        EXPECT_TRUE(NoticeSounds::shared(engine).headshotTrigger);
        // Dead now, or after walking on headless for 1.5 s.
        ASSERT_TRUE(runUntil([&] { return z.isDead; }, 1.6f));
    }
}

TEST_F(ZombieDamage, ALowerLegIsStrippedFirstAndShotAwayAtTheFifthHit) {
    ZombieManager& z = spawn();
    Animator* anim = z.animator.get();
    // The first hit changes looks: the shin skin goes, the foot stays and the loose leg is still
    // inactive. Hits two to four change nothing checked here. The fifth frees the leg under the
    // zombie's root, hides the foot and sets `crowing`.
    hit(z, P::LeftLeg, 38);
    EXPECT_FALSE(z.LeftDownLeg_Skin->activeSelf()) << "stage one strips the shin";
    EXPECT_TRUE(z.LeftFoot_Skin->activeSelf());
    EXPECT_FALSE(z.LeftDownLeg_Phys->activeSelf());
    for (int i = 2; i <= 4; ++i) {
        hit(z, P::LeftLeg, 38);
        EXPECT_FALSE(z.LeftDownLeg_Phys->activeSelf()) << "hit " << i;
        EXPECT_FALSE(anim->getBool("crowing"));
    }
    hit(z, P::LeftLeg, 38);
    EXPECT_TRUE(z.LeftDownLeg_Phys->activeSelf());
    EXPECT_EQ(z.LeftDownLeg_Phys->transform().parent(), &z.transform().root());
    EXPECT_FALSE(z.LeftFoot_Skin->activeSelf());
    EXPECT_TRUE(anim->getBool("crowing"));
    EXPECT_FALSE(z.isDead) << "a legless zombie crawls on";

    // A lethal round severs the other leg at its second hit.
    hit(z, P::RightLeg, 1000);
    // Even this code does not skip the stripping stage: its first hit leaves the loose leg
    // inactive.
    EXPECT_FALSE(z.RightDownLeg_Phys->activeSelf());
    hit(z, P::RightLeg, 1000);
    EXPECT_TRUE(z.RightDownLeg_Phys->activeSelf());
}

TEST_F(ZombieDamage, HandAndShoulderInEitherOrderLeaveOneLooseForearmWithTheHandJoined) {
    for (bool handFirst : {true, false}) {
        SCOPED_TRACE(handFirst ? "hand first" : "shoulder first");
        ZombieManager& z = spawn();
        // The loose parts exist before any hit; shooting a limb off switches them on and moves
        // them to another parent, so these references hold throughout.
        Object& forearm = *z.LeftElbow_Phys.get();
        Object& hand = *z.LeftPalm_Phys.get();
        if (handFirst) {
            hit(z, P::LeftArm, 38);
            EXPECT_TRUE(hand.activeSelf());
            EXPECT_FALSE(forearm.activeSelf());
            EXPECT_EQ(hand.transform().parent(), &z.transform().root());
        }
        hit(z, P::LeftShoulder, 38);
        EXPECT_TRUE(forearm.activeSelf());
        EXPECT_EQ(forearm.transform().parent(), &z.transform().root());
        EXPECT_FALSE(z.LeftShoulder_Skin->activeSelf());
        EXPECT_FALSE(z.LeftArm_Skin->activeSelf());
        EXPECT_TRUE(hand.activeSelf());
        // In both orders a joint ties the hand to the forearm's body; without it the two would
        // fall apart as separate bodies.
        auto* joint = hand.getComponent<ConfigurableJoint>();
        ASSERT_NE(joint, nullptr);
        EXPECT_EQ(joint->connectedBody(), forearm.getComponent<RigidBody>());
        // The forearm's own hand hides only when a loose hand already hangs from it.
        EXPECT_EQ(forearm.transform().child(1)->object().activeSelf(), !handFirst);
        if (!handFirst) {
            EXPECT_EQ(hand.transform().parent(), &forearm.transform());
            hit(z, P::LeftArm, 38);  // the hand is already off with the arm
            EXPECT_EQ(hand.transform().parent(), &forearm.transform());
        }
        EXPECT_FALSE(z.isDead);
    }
}

TEST_F(ZombieDamage, ASniperRoundIntoALimbBeforeTheTorsoBurstsTheZombie) {
    runFrames(2);  // the colliders follow the bones
    ZombieManager& z = spawn({0.f, 0.f, 3.f});
    runFrames(2);
    // Through the left upper arm toward the chest, within a unit of it.
    const Vec3 arm = partBody(z, P::LeftShoulder).position();
    const Vec3 chest = partBody(z, P::UpTorso).position();
    // The shot starts 5 units short of the arm on the line from arm to chest, so going on in the
    // same direction it meets the chest. The last argument points back at the shooter.
    const Vec3 dir = Normalized(chest - arm);
    z.BulletImpact(arm - 5.f * dir, arm, partBody(z, P::LeftShoulder).object().handle(), 50, -dir);
    runFrames(4);
    EXPECT_TRUE(z.isDead);
    EXPECT_TRUE(z.LeftElbow_Phys->activeSelf());
    EXPECT_TRUE(z.RightElbow_Phys->activeSelf());
    EXPECT_TRUE(z.LeftDownLeg_Phys->activeSelf()) << "both stages ran";
    EXPECT_TRUE(z.RightDownLeg_Phys->activeSelf());
    EXPECT_EQ(z.health_Body, 0.f);
    // The burst frees arms and legs together but counts as a single sniper kill.
    EXPECT_EQ(stat(engine, "frags_sniper"), 1);

    // Into the head from the side with no torso behind it: only the head comes off.
    ZombieManager& y = spawn({6.f, 0.f, 3.f});
    runFrames(2);
    const Vec3 head = partBody(y, P::Head).position();
    // The shot starts near x = 1 and flies toward +X, away from the first zombie at x = 0.
    y.BulletImpact(head - Vec3(5.f, 0.f, 0.f), head, partBody(y, P::Head).object().handle(), 50, kVec3Left);
    runFrames(4);
    EXPECT_FALSE(y.head_Skin->activeSelf());
    EXPECT_FALSE(y.LeftDownLeg_Phys->activeSelf());
    EXPECT_GT(y.health_Body, 0.f);
}

TEST_F(ZombieDamage, ASniperRoundHopsToTheNextZombieInLineAfterAFifthOfASecond) {
    // Head high, so the round passes over the front zombie's torso and meets the next head in
    // line (a round through a torso bursts the body and goes on from wherever its parts fly).
    ZombieManager& front = spawn({0.f, 0.f, 3.f});
    ZombieManager& back = spawn({0.f, 0.f, 6.f});
    runFrames(2);
    const Vec3 head = partBody(front, P::Head).position();
    front.BulletImpact(head - Vec3(0.f, 0.f, 5.f), head, partBody(front, P::Head).object().handle(), 50, kVec3Back);
    // Three frames are about 0.05 s, well under the fifth of a second. A lastWeaponType of 0 means
    // that nothing has hit the rear zombie yet.
    runFrames(3);
    EXPECT_EQ(back.lastWeaponType, 0) << "not before the hop";
    ASSERT_TRUE(runUntil([&] { return back.lastWeaponType == 50; }, 0.5f));
    EXPECT_EQ(back.health, 99.f) << "one hit";
}

TEST_F(ZombieDamage, AZombieTakesOneExplosionOfAnyKind) {
    ZombieManager& z = spawn();
    const Vec3 blast = z.transform().position() + Vec3(2.f, 0.f, 0.f);
    z.GrenadeExplosion(blast);
    EXPECT_TRUE(z.isDead);
    EXPECT_EQ(z.lastWeaponType, 99);
    EXPECT_EQ(stat(engine, "frags_grenade"), 1);
    runFrames(3);
    // A copy of the push counters, taken after three frames because pushes can land later than the
    // call. A further blast that got through would raise a counter and break the comparison below.
    const auto pushes = z.bodyAccels;
    // As an object message too: a second grenade, an airstrike and the redeemer do nothing.
    z.object().send("GrenadeExplosion", Value(blast));
    z.AirstrikeExplosion(blast);
    z.RedeemerExplosion(blast);
    runFrames(3);
    EXPECT_EQ(z.bodyAccels, pushes);
    EXPECT_EQ(stat(engine, "frags_grenade"), 1);
    EXPECT_EQ(HUDProcessing::shared(engine).i_frags_zombies, 1);
}

TEST_F(ZombieDamage, TheRedeemersBlastReachesFarZombiesLaterAndWeaker) {
    struct Case {
        float distance;
        float delay;
        float magnitude;
    };
    // The delay is the distance over 50: 15 gives 0.3 s and 600 gives 12 s. The strength drops
    // from 30 at the near distance to a tenth of that at 600.
    for (const Case& c : {Case{15.f, 0.3f, 30.f}, Case{600.f, 12.f, 3.f}}) {
        SCOPED_TRACE(c.distance);
        ZombieManager& z = spawn({c.distance, 0.f, 0.f});
        runFrames(1);
        const Vec3 belly = partBody(z, P::LowTorso).position();
        // Set off level with the belly, so the distance is the table's. The belly is read before
        // the blast because the body may have moved by the time of the check below.
        const Vec3 blast = belly - Vec3(c.distance, 0.f, 0.f);
        const int32_t hips = ZombieManager::objectHash(partBody(z, P::Hips).object());
        z.RedeemerExplosion(blast);
        EXPECT_TRUE(z.isDead) << "at once";
        const float t0 = engine.time().time();
        // The hips' counter rises above zero when their push lands, which times the delay; the
        // zombie is already dead while it waits.
        ASSERT_TRUE(runUntil([&] { return z.bodyAccels[hips] > 0.f; }, c.delay + 1.f));
        EXPECT_NEAR(engine.time().time() - t0, c.delay, 0.05f);
        const auto push = ZombieManager::blastPush(blast, partBody(z, P::Hips).position(), belly);
        EXPECT_NEAR(Magnitude(push.force), c.magnitude, 1e-3f);
        EXPECT_NEAR(push.delay, c.delay, 1e-4f);
        EXPECT_GT(push.force.y, 0.f) << "up and away from the blast";
        EXPECT_GT(push.force.x, 0.f);
    }
    // Within 30 units the push keeps its full strength.
    EXPECT_NEAR(Magnitude(ZombieManager::blastPush(kVec3Zero, {0.f, 1.f, 5.f}, {0.f, 1.f, 5.f}).force), 30.f, 1e-3f);
}

TEST_F(ZombieDamage, EachRigidbodyTakesThreeDeathPushesAtMost) {
    ZombieManager& z = spawn();
    // A free body in empty space shows each push as a change of speed.
    Object& ball = scene().createObject("ball");
    ball.transform().setPosition({0.f, 50.f, 50.f});
    ball.addComponent<SphereCollider>();
    auto& rb = ball.addComponent<RigidBody>();
    // With gravity and drag off, the ball's speed changes by pushes alone. They all point up, so
    // the differences in speed measure them one by one.
    rb.setUseGravity(false);
    rb.setDrag(0.f);
    runFrames(1);
    std::vector<float> speeds;
    for (int i = 0; i < 4; ++i) {
        const float before = Magnitude(rb.velocity());
        z.startRoutine(z.AddForceToLimb3({0.f, 1.f, 0.f}, ball.transform().position(), kVec3Zero, ball.handle(), 0.f,
                                         false));
        // Gives the routine frames to run and physics time to turn the force into speed before it
        // is read.
        runFrames(5);
        speeds.push_back(Magnitude(rb.velocity()) - before);
    }
    EXPECT_GT(speeds[0], 0.1f);
    EXPECT_NEAR(speeds[1], speeds[0], speeds[0] * 0.1f);
    EXPECT_NEAR(speeds[2], speeds[0], speeds[0] * 0.1f);
    EXPECT_NEAR(speeds[3], 0.f, 1e-3f) << "the fourth push is refused";
    // The counter goes on to 4 though the fourth push was refused: it counts requests, not pushes
    // given.
    EXPECT_EQ(z.bodyAccels[ZombieManager::objectHash(ball)], 4.f);
}

// ---- lifecycle rules --------------------------------------------------------------------------

TEST_F(ZombieDamage, TheDistanceDrivesSprintAndAttackOnTheOwner) {
    ZombieManager& z = spawn();
    Animator& anim = *z.animator.get();
    struct Step {
        float dist;
        bool sprint;
        bool attack;
    };
    // The steps form one sequence, in which the state before matters. An attack starts at 1.5,
    // still holds at 1.8 and ends at 1.95, while 1.8 on the way in did not start one; the gap
    // keeps a zombie at the edge from flickering in and out of its attack.
    z.isFastZombie = true;
    // Sprints between 3 and 50; farther the last value stays; closer than 3 it walks.
    for (const Step& s : {Step{60.f, false, false}, Step{20.f, true, false}, Step{80.f, true, false},
                          Step{2.5f, false, false}, Step{60.f, false, false}, Step{1.8f, false, false},
                          Step{1.5f, false, true}, Step{1.8f, false, true}, Step{1.95f, false, false}}) {
        SCOPED_TRACE(s.dist);
        z.SetDistance(s.dist, Handle<Object>());
        EXPECT_EQ(anim.getBool("Sprint"), s.sprint);
        EXPECT_EQ(z.isSprint, s.sprint);
        EXPECT_EQ(anim.getBool("Attack"), s.attack);
        EXPECT_EQ(z.isAttacking, s.attack);
    }
    z.SetDistance(1.f, Handle<Object>());
    const float type = anim.getFloat("AttackType");
    EXPECT_TRUE(type == 0.f || type == 1.f || type == 2.f);

    // A burning zombie never attacks.
    z.MSG_AttackedByFire();
    // This zombie was attacking when it caught fire, so the flag must drop at the next distance;
    // the other one below burns before it has attacked at all.
    z.SetDistance(1.f, Handle<Object>());
    EXPECT_FALSE(anim.getBool("Attack"));
    ZombieManager& y = spawn({3.f, 0.f, 0.f});
    y.MSG_AttackedByFire();
    y.SetDistance(1.f, Handle<Object>());
    EXPECT_FALSE(y.isAttacking);
    EXPECT_FALSE(y.animator->getBool("Attack"));
}

TEST_F(ZombieDamage, FireCatchesOnceAndAPeersVariationIsChecked) {
    ZombieManager& z = spawn();
    z.object().send("MSG_AttackedByFire", {}, Receiver::Required);
    EXPECT_FALSE(z.notOnFire);
    EXPECT_TRUE(z.flame->activeSelf());
    const float variation = z.animator->getFloat("FireVariation");
    EXPECT_TRUE(variation == 0.f || variation == 1.f);
    z.MSG_AttackedByFire();
    // The other valid value, so accepting it would show: 0 would turn into 1, or 1 into 0.
    z.RPC_AttackedByFire(1.f - variation);
    EXPECT_EQ(z.animator->getFloat("FireVariation"), variation) << "a second fire changes nothing";
    // A variation that no controller has is refused, once in the log.
    LogCapture log;
    ZombieManager& y = spawn({3.f, 0.f, 0.f});
    y.RPC_AttackedByFire(7.f);
    y.RPC_AttackedByFire(std::nanf(""));
    EXPECT_TRUE(y.notOnFire);
    // Both bad values are refused, the 7 and the NaN, yet the log has one line for the two.
    EXPECT_EQ(log.count("RPC_AttackedByFire"), 1);
}

TEST_F(ZombieDamage, EveryKillCountsFragsAndItsWeaponsKey) {
    struct Case {
        int32_t code;
        const char* key;
    };
    for (const Case& c : {Case{38, "frags_pistols"}, Case{44, "frags_pistols"}, Case{50, "frags_sniper"},
                          Case{99, "frags_grenade"}, Case{380, "frags_556"}, Case{556, "frags_556"},
                          Case{440, "frags_127"}, Case{442, "frags_shotgun"}, Case{666, "frags_fire"},
                          Case{1000, nullptr}}) {
        SCOPED_TRACE(c.code);
        ZombieManager& z = spawn();
        // Copies, not references: the indexing below may add missing keys without touching the
        // shared counts, and this snapshot stays as it was before the call.
        auto before = HUDProcessing::shared(engine).fragStat;
        z.lastWeaponType = c.code;
        z.UpdateFragStat();
        auto after = HUDProcessing::shared(engine).fragStat;
        EXPECT_EQ(after["frags"], before["frags"] + 1);
        // Counts the weapon keys that moved, so a kill booked under two keys fails too. Code 1000
        // has no key and may move nothing but the total.
        int changed = 0;
        for (auto& [key, n] : after)
            if (key != "frags" && n != before[key]) ++changed;
        EXPECT_EQ(changed, c.key ? 1 : 0);
        if (c.key) {
            EXPECT_EQ(after[c.key], before[c.key] + 1);
        }
    }
}

TEST_F(ZombieDamage, TwoLargeBurstsWithinASecondMakeOne) {
    ZombieManager& z = spawn();
    runFrames(1);
    const Vec3 at = partBody(z, P::UpTorso).position();
    const size_t before = scene().objectCount();
    z.OmniSpurtLimited(at, kVec3Forward);
    const size_t one = scene().objectCount();
    EXPECT_GT(one, before);
    runFrames(30);
    const size_t later = scene().objectCount();
    z.OmniSpurtLimited(at, kVec3Forward);
    EXPECT_EQ(scene().objectCount(), later) << "half a second later: none";
    runFrames(31);
    // The count is taken again before each burst, since pieces of an earlier one may have gone
    // meanwhile. 30 and 31 frames put this burst just over a second after the first but about half
    // a second after the refused one, so a refusal does not restart the wait.
    const size_t again = scene().objectCount();
    z.OmniSpurtLimited(at, kVec3Forward);
    EXPECT_GT(scene().objectCount(), again) << "a second later: another";
}

TEST_F(ZombieDamage, TheRadarFollowsTheLivingAndForgetsTheDead) {
    auto& radar = radarProcessing::shared(engine);
    ZombieManager& z = spawn({2.f, 0.f, 4.f});
    ZombieManager& y = spawn({-2.f, 0.f, 4.f});
    // Dots are keyed by the hash of the object that carries the animator, and it is this object's
    // position they follow.
    const int32_t key = ZombieManager::objectHash(z.animator->object());
    ASSERT_EQ(radar.posesDict.size(), 2u);
    ASSERT_EQ(radar.posesDict.count(key), 1u);
    z.animator->transform().setPosition({7.f, 0.f, 9.f});
    // Forty frames give the radar time to refresh, and the half unit of tolerance below allows for
    // a dot that lags a little.
    runFrames(40);
    EXPECT_LT(Distance(radar.posesDict[key], z.animator->transform().position()), 0.5f);
    hit(z, P::UpTorso, 44);
    runFrames(40);
    EXPECT_EQ(radar.posesDict.count(key), 0u);
    EXPECT_EQ(radar.posesDict.size(), 1u);
    // A zombie removed before it died leaves no dot either.
    scene().destroy(y.object());
    runFrames(1);
    EXPECT_TRUE(radar.posesDict.empty());
}

TEST_F(ZombieDamage, AKilledZombieDropsOneBoxWhenTheFirearmsAllowIt) {
    auto& guns = GunShootingBase::shared(engine);
    auto boxes = [&] { return scene().findObjectsWithTag("weaponLut").size(); };
    ZombieManager& dry = spawn();
    guns.lutPossibility = 0.5f;
    hit(dry, P::UpTorso, 44);
    ASSERT_TRUE(dry.isDead);
    runFrames(30);
    EXPECT_EQ(boxes(), 0u);

    ZombieManager& z = spawn({3.f, 0.f, 0.f});
    guns.lutPossibility = 1.f;
    // Cleared so that the check after the kill shows the drop itself stamping the time.
    guns.lastLutTime = 0.f;
    runFrames(10);
    hit(z, P::UpTorso, 44);
    ASSERT_TRUE(z.isDead);
    // Counted with no frame run since the hit: the box is made within it, and its place has to be
    // compared before it flies off.
    ASSERT_EQ(boxes(), 1u);
    EXPECT_GT(guns.lastLutTime, 0.f);
    // The pick-up's tagged part may sit below the thrown body that carries it.
    Transform& box = scene().findWithTag("weaponLut")->transform().root();
    EXPECT_LT(Distance(box.position(), z.forwardSensor->transform().position()), 0.01f);
    runFrames(10);
    EXPECT_GT(box.position().y, z.forwardSensor->transform().position().y) << "tossed up";
    runFrames(90);  // the death clip's event asks again
    EXPECT_EQ(boxes(), 1u);
}

TEST_F(ZombieDamage, AReplicaTakesTheOwnersStreamAndRefusesADamagedOne) {
    ZombieManager& owner = spawn({1.f, 0.f, 2.f});
    ZombieManager& replica = spawn({-3.f, 0.f, 0.f});
    Animator& a = *owner.animator.get();
    a.setFloat("Speed", 0.8f);
    a.setBool("Sprint", true);
    a.setBool("Attack", true);
    a.setBool("IsAware", true);
    a.setSpeed(1.25f);
    NetStream out;
    owner.writeStream(out);
    // A position, a rotation, two numbers and three flags. The check comes before take(), which
    // hands the values on to the reading stream.
    ASSERT_EQ(out.values().size(), 7u);
    NetStream in(out.take());
    replica.readStream(in);
    Animator& r = *replica.animator.get();
    EXPECT_EQ(replica.syncData.pos, a.transform().position());
    EXPECT_FLOAT_EQ(r.speed(), 1.25f);
    EXPECT_FLOAT_EQ(r.getFloat("Speed"), 0.8f);
    EXPECT_TRUE(r.getBool("Sprint"));
    EXPECT_TRUE(r.getBool("Attack"));
    EXPECT_TRUE(r.getBool("IsAware"));

    // Non-finite, absurd or short streams change nothing and are reported once.
    LogCapture log;
    const float nan = std::nanf("");
    // One fault a row: a position that is not a number, a huge third value, a far-off position, a
    // rotation of length zero, and three values in place of seven.
    const NetArray damaged[] = {
        {Vec3(nan, 0.f, 0.f), kQuatIdentity, 1.f, 0.f, false, false, false},
        {Vec3(0.f), kQuatIdentity, 1e9f, 0.f, false, false, false},
        {Vec3(1e12f, 0.f, 0.f), kQuatIdentity, 1.f, 0.f, false, false, false},
        {Vec3(0.f), Quat(0.f, 0.f, 0.f, 0.f), 1.f, 0.f, false, false, false},
        {Vec3(0.f), kQuatIdentity, 1.f},
    };
    for (const NetArray& values : damaged) {
        NetStream bad(values);
        replica.readStream(bad);
    }
    // The damaged rows carry other positions and no raised flag, so a row applied even in part
    // could show here. Five refusals leave one line in the log.
    EXPECT_EQ(replica.syncData.pos, a.transform().position());
    EXPECT_FLOAT_EQ(r.speed(), 1.25f);
    EXPECT_TRUE(r.getBool("Attack"));
    EXPECT_EQ(log.count("a stream that is incomplete or out of range"), 1);
}

}  // namespace
}  // namespace zs
