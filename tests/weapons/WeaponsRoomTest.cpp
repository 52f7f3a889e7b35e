// Two games in a room of "map_template" on a real zs-roomd: the replica of a survivor carries
// its owner's weapon table, follows its owner's switches and fires with its owner's trigger,
// and plays its owner's automatic reload; with three games, a bullet that every game casts for the
// shooter hurts the survivor it hits once on every game, and so does the blast of a grenade that
// every game throws its own copy of.
#include "data/Constants.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/prefs/PrefStore.h"
#include "engine/scene/Object.h"
#include "engine/scene/Scene.h"
#include "net/NetView.h"
#include "net/RoomClient.h"
#include "player/AttackHandler.h"
#include "player/PlayerMovement.h"
#include "tests/net/support/RoomdTest.h"
#include "tests/session/support/SessionPeer.h"
#include "weapons/GunShootingBase.h"
#include "weapons/ImpactHandler.h"
#include "weapons/PP90Shooting.h"
#include "weapons/WeaponManager.h"
#include "zombies/ZSpawner.h"

#include <gtest/gtest.h>

#include "engine/physics/Collider.h"
#include "engine/physics/Layers.h"

#include <memory>
#include <string>
#include <vector>

namespace zs {
namespace {

using test::SessionPeer;
using test::playersReady;
using test::replicaOf;

constexpr int kRifle = 4;
constexpr int kPistole = 7;
constexpr int kRevolver = 6;

class WeaponsRoom : public test::RoomdTest {
protected:
    /// A game in `room` of the test's server on map_template, with `armed` in its weapon table.
    std::unique_ptr<SessionPeer> launch(const std::string& room, const std::vector<int>& armed) {
        return test::launchFullGame(server.port(), room, [&](SessionPeer& p) {
            WeaponsClass table;
            for (WPStruct& w : table.wConf) w.en = false;
            for (int e : armed) table.wConf[static_cast<size_t>(e)].en = table.wConf[static_cast<size_t>(e)].avail = true;
            Constants::SaveWeaponsClass(p.prefs, table);
        });
    }
    /// The master (the first game in) spawns no zombies from here on, so none comes to claw at
    /// the survivors, which stops their fire, however slowly this machine runs the games.
    static void noZombies(SessionPeer& master) { ZSpawner::shared(master.engine).spawningGranted = false; }
    static WeaponManager* inventory(Object* o) { return o ? o->getComponent<WeaponManager>() : nullptr; }
    static std::vector<int> shown(Object* o) {
        std::vector<int> out;
        if (WeaponManager* wm = inventory(o))
            for (size_t i = 0; i < wm->weapons.size(); ++i)
                if (wm->weapons[i]->activeSelf()) out.push_back(static_cast<int>(i));
        return out;
    }
};

TEST_F(WeaponsRoom, AReplicaShowsItsOwnersWeaponsAndShots) {
    auto a = launch("Armoury", {kRevolver, kRifle});
    ASSERT_TRUE(test::runUntil({a.get()}, [&] { return playersReady(*a, 1); }, 30));
    noZombies(*a);
    // The table goes out at once and stays in the room for whoever joins later.
    test::runFor({a.get()}, 1.5);
    auto b = launch("Armoury", {kPistole});
    auto both = {a.get(), b.get()};
    ASSERT_TRUE(test::runUntil(both, [&] { return playersReady(*a, 2) && playersReady(*b, 2); }, 30));

    Object* replica = nullptr;
    ASSERT_TRUE(test::runUntil(both, [&] {
        replica = replicaOf(*b, *a);
        return shown(replica) == std::vector<int>{kRevolver};
    }, 10)) << "the late joiner shows the owner's pistol slot, not its own table's";
    EXPECT_EQ(inventory(replica)->rifle1_ID, kRifle);
    EXPECT_TRUE(test::runUntil(both, [&] { return shown(replicaOf(*a, *b)) == std::vector<int>{kPistole}; }, 10));

    // The owner takes the rifle: the relayed press switches the replica too.
    a->engine.input().setButton("Weapon", true);
    test::runFor(both, 0.2);
    a->engine.input().setButton("Weapon", false);
    ASSERT_TRUE(test::runUntil(both, [&] { return shown(replica) == std::vector<int>{kRifle}; }, 10));
    ASSERT_EQ(shown(a->localPlayer()), std::vector<int>{kRifle});

    // The owner holds the trigger: the replica's rifle fires with it, on the replica's own rays.
    auto& ownerRifle = *inventory(a->localPlayer())->weapons[kRifle]->getComponent<PP90Shooting>();
    auto& replicaRifle = *inventory(replica)->weapons[kRifle]->getComponent<PP90Shooting>();
    const int before = replicaRifle.shotsFired;
    ownerRifle.currentAmmo = 3;
    LogCapture log;
    a->engine.input().setButton("Fire1", true);
    test::runFor(both, 1.0);
    a->engine.input().setButton("Fire1", false);
    test::runFor(both, 0.5);
    // The replica fires until the owner's reload reaches it, about as long as the owner's three rounds
    // last; its own magazine is never counted down.
    EXPECT_GE(replicaRifle.shotsFired - before, 3);
    EXPECT_FALSE(replicaRifle.countsAmmo()) << "the replica's magazine never empties by firing";
    EXPECT_GT(replicaRifle.raysCast(), 0);
    // The owner's magazine ran dry: it reloads and tells the replica, which plays the reload.
    EXPECT_TRUE(log.contains("RPC_Reloading"));
    EXPECT_TRUE(log.contains("MSG_Reloading"));
    EXPECT_EQ(replicaRifle.cartridges, replicaRifle.defaultCartdidges - 1) << "a replica spends no magazines";
}

TEST_F(WeaponsRoom, ABulletHurtsTheSurvivorItHitsOnceOnEveryPeer) {
    auto a = launch("Crossfire", {kPistole});
    ASSERT_TRUE(test::runUntil({a.get()}, [&] { return playersReady(*a, 1); }, 30));
    noZombies(*a);
    auto b = launch("Crossfire", {kPistole});
    auto c = launch("Crossfire", {kPistole});
    auto all = {a.get(), b.get(), c.get()};
    ASSERT_TRUE(test::runUntil(all, [&] { return playersReady(*a, 3) && playersReady(*b, 3) && playersReady(*c, 3); }, 40));
    // The copy of a's survivor (the shooter) and of b's (the target) on each game.
    auto shooter = [&](SessionPeer& p) { return &p == a.get() ? a->localPlayer() : replicaOf(p, *a); };
    auto target = [&](SessionPeer& p) { return &p == b.get() ? b->localPlayer() : replicaOf(p, *b); };
    ASSERT_TRUE(test::runUntil(all, [&] {
        for (SessionPeer* p : all)
            if (shown(shooter(*p)) != std::vector<int>{kPistole}) return false;
        return true;
    }, 10));
    test::runFor(all, 0.5);

    // Every game runs a's pistol from the relayed trigger, so each one's ray reaches b's body.
    for (SessionPeer* p : all) {
        Object* gun = inventory(shooter(*p))->weapons[kPistole].get();
        Object* body = nullptr;
        for (Collider* col : target(*p)->getComponentsInChildren<Collider>(true))
            if (col->object().layer() == Layers::defaults().nameToLayer("Player") && !col->isTrigger()) {
                body = &col->object();
                break;
            }
        ASSERT_NE(body, nullptr);
        ASSERT_EQ(gun->getComponent<ImpactHandler>()->playerLayer, body->layer());
        const Vec3 at = body->transform().position();
        gun->getComponent<ImpactHandler>()->BulletImpactCaller(at + Vec3(0.f, 0.f, 5.f), at, body->handle(), 38,
                                                               Vec3(0.f, 0.f, 1.f), true);
    }
    test::runFor(all, 2.0);
    for (SessionPeer* p : all) {
        SCOPED_TRACE(p == a.get() ? "shooter's game" : p == b.get() ? "target's game" : "third game");
        const AttackHandler& health = *target(*p)->getComponent<AttackHandler>();
        EXPECT_FLOAT_EQ(health.armor, 95.f) << "one 38 round: 5 off the armour, once";
        EXPECT_FLOAT_EQ(health.hp, 100.f);
    }
}

TEST_F(WeaponsRoom, AGrenadeBlastHurtsASurvivorOnceOnEveryPeer) {
    auto a = launch("Blast", {kPistole});
    ASSERT_TRUE(test::runUntil({a.get()}, [&] { return playersReady(*a, 1); }, 30));
    noZombies(*a);
    auto b = launch("Blast", {kPistole});
    auto c = launch("Blast", {kPistole});
    auto all = {a.get(), b.get(), c.get()};
    ASSERT_TRUE(test::runUntil(all, [&] { return playersReady(*a, 3) && playersReady(*b, 3) && playersReady(*c, 3); }, 40));
    auto target = [&](SessionPeer& p) { return &p == b.get() ? b->localPlayer() : replicaOf(p, *b); };

    // Every game throws its own copy of a grenade (as each runs the thrower's routine); here each
    // copy lands a step from b's body.
    for (SessionPeer* p : all) {
        const PlayerMovement& pm = *target(*p)->getComponent<PlayerMovement>();
        const Vec3 at = pm.animatorObj->transform().position() + Vec3(1.5f, 0.3f, 0.f);
        ASSERT_NE(p->engine.scenes().activeScene()->instantiate(pm.grenade, at, kQuatIdentity), nullptr);
    }
    // Until every copy has been blasted and has heard from the owner (however slowly this machine
    // runs three games), then a moment more for any repeat to arrive.
    auto health = [&](SessionPeer& p) -> const AttackHandler& { return *target(p)->getComponent<AttackHandler>(); };
    ASSERT_TRUE(test::runUntil(all, [&] {
        for (SessionPeer* p : all)
            if (!health(*p).grenadeOnce || health(*p).armor == 100.f) return false;
        return true;
    }, 60)) << "every copy of b blasted";
    test::runFor(all, 1.0);
    const float owners = health(*b).armor;
    for (SessionPeer* p : all) {
        SCOPED_TRACE(p == a.get() ? "first game" : p == b.get() ? "target's game" : "third game");
        EXPECT_TRUE(health(*p).grenadeOnce);
        // Full armour takes a single blast on itself alone; a second one would reach the health.
        EXPECT_FLOAT_EQ(health(*p).hp, 100.f) << "one blast, once";
        EXPECT_FLOAT_EQ(health(*p).armor, owners);
    }
}

}  // namespace
}  // namespace zs
