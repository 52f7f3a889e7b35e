// Blows between the game's zombies and the real survivor in "map_template": a zombie strikes only
// while its attack flag is up; the survivor's kick volume lives only while the kick plays and
// delivers one hit per contact, a kick into the chest bursting the zombie.
#include "engine/anim/Animator.h"
#include "engine/input/Input.h"
#include "engine/physics/CharacterBody.h"
#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"
#include "engine/scene/Object.h"
#include "net/RoomClient.h"
#include "tests/zombies/MapLevel.h"
#include "zombies/ZAttackTrigger.h"
#include "zombies/ZKickHandler.h"
#include "zombies/ZombieManager.h"

#include <gtest/gtest.h>

namespace zs {
namespace {

// Hands contacts straight to the triggers' onTriggerEnter and onTriggerExit, with zombies placed
// 20 to 30 units off, so the blows do not depend on anyone walking up. The switching of the kick
// volume is tested through the melee button instead. Survivor and level come from the base
// fixture. The constant is the chest's index in a zombie's bodies.
constexpr int kUpTorso = 9;

class ZombieBlowsTest : public test::MapLevel {
protected:
    ZombieBlowsTest() { stopWaves(); }

    // A failed spawn is recorded but does not stop the case; null comes back, so callers assert
    // the result before use.
    ZombieManager* zombieAt(const Vec3& pos) {
        Object* z = engine.service<RoomClient>()->instantiate("ZMan_mult_mob", pos, kQuatIdentity);
        EXPECT_TRUE(z);
        return z ? z->getComponentInChildren<ZombieManager>(true) : nullptr;
    }
    // Call it after asserting survivor(), which it dereferences.
    ZKickHandler* kick() { return survivor()->object().getComponentInChildren<ZKickHandler>(true); }
    Collider& part(ZombieManager& z, int index) { return *z.bodies[index]->object().getComponent<Collider>(); }
};

TEST_F(ZombieBlowsTest, AZombieStrikesOnlyWithItsAttackFlagUp) {
    ASSERT_TRUE(survivor());
    ZombieManager* z = zombieAt(survivorAt() + Vec3(30.f, 0.f, 0.f));
    ASSERT_TRUE(z);
    seconds(0.2f);
    std::vector<ZAttackTrigger*> limbs = z->transform().root().object().getComponentsInChildren<ZAttackTrigger>(true);
    ASSERT_FALSE(limbs.empty()) << "the striking limbs carry the attack volume";
    Collider& body = *survivor()->animatorObj->getComponent<CharacterBody>();
    AttackHandler& h = *health();

    // No frame runs from here on, so the flag stays as set by hand and the touches share one
    // moment of game time.
    z->animator->setBool("Attack", false);
    for (ZAttackTrigger* limb : limbs) limb->onTriggerEnter(body);
    EXPECT_FLOAT_EQ(h.armor, 100.f) << "walking through the survivor is no blow";
    z->animator->setBool("Attack", true);
    limbs.front()->onTriggerEnter(body);
    EXPECT_FLOAT_EQ(h.armor, 80.f);
    // Another limb's touch during the blow is the same blow.
    limbs.back()->onTriggerEnter(body);
    EXPECT_FLOAT_EQ(h.armor, 80.f);
}

TEST_F(ZombieBlowsTest, TheKickVolumeLivesOnlyWhileTheKickPlays) {
    ASSERT_TRUE(survivor());
    ZKickHandler* k = kick();
    ASSERT_TRUE(k) << "on the survivor's kicking leg";
    Collider* volume = k->getComponent<Collider>();
    ASSERT_TRUE(volume && volume->isTrigger());
    seconds(0.5f);
    EXPECT_FALSE(volume->enabled());
    engine.input().setButton("Melee", true);
    bool live = false;
    // The button is down for the first frame alone. The volume gets up to 40 frames, two thirds of
    // a second, to go live, and the loop stops as soon as it does.
    for (int f = 0; f < 40 && !live; ++f) {
        engine.runFrames(1);
        engine.input().setButton("Melee", false);
        live = volume->enabled();
    }
    EXPECT_TRUE(live) << "the melee button plays the kick";
    seconds(2.f);
    EXPECT_FALSE(volume->enabled()) << "and the kick ends";
}

TEST_F(ZombieBlowsTest, AKickHitsOncePerContactAndBurstsAZombieStruckInTheChest) {
    ASSERT_TRUE(survivor());
    ZombieManager* first = zombieAt(survivorAt() + Vec3(20.f, 0.f, 0.f));
    ZombieManager* second = zombieAt(survivorAt() + Vec3(24.f, 0.f, 0.f));
    ASSERT_TRUE(first && second);
    seconds(0.2f);
    ZKickHandler* k = kick();
    ASSERT_TRUE(k);
    k->onTriggerEnter(part(*first, kUpTorso));
    EXPECT_TRUE(first->isDead) << "code 50 in the chest bursts the zombie";
    // The first zombie is dead, but its contact lasts until onTriggerExit, and that holds back the
    // hit on the second.
    k->onTriggerEnter(part(*second, kUpTorso));
    EXPECT_FALSE(second->isDead) << "still inside the first: no second hit";
    k->onTriggerExit(part(*first, kUpTorso));
    k->onTriggerEnter(part(*second, kUpTorso));
    EXPECT_TRUE(second->isDead);
}

}  // namespace
}  // namespace zs
