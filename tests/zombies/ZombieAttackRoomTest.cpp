// Three games in one room of a real zs-roomd on "map_template": only the master spawns (the
// others say so once per spawner), a survivor standing still among the master's zombies loses
// armour before health and dies once, every peer sees it dead, and a dead zombie's body leaves every
// peer on the room's timetable, freeing its place on the master.
#include "engine/anim/Animator.h"
#include "engine/core/Log.h"
#include "engine/scene/Object.h"
#include "engine/scene/Scene.h"
#include "net/NetView.h"
#include "net/RoomClient.h"
#include "player/AttackHandler.h"
#include "player/PlayerMovement.h"
#include "player/ZPlayerInput.h"
#include "tests/net/support/RoomdTest.h"
#include "tests/session/support/SessionPeer.h"
#include "zombies/ZSpawner.h"
#include "zombies/ZombieManager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace zs {
namespace {

using test::SessionPeer;
using test::playersReady;

class ZombieAttackRoom : public test::RoomdTest {
protected:
    SessionPeer& launch(const std::string& room) {
        peers.push_back(test::launchFullGame(server.port(), room));
        return *peers.back();
    }
    /// The copy on `peer` of the survivor owned by `owner`.
    static AttackHandler* copyOf(SessionPeer& peer, SessionPeer& owner) {
        Object* copy = test::replicaOf(peer, owner);
        return copy ? copy->getComponent<AttackHandler>() : nullptr;
    }
    static std::vector<ZombieManager*> zombies(SessionPeer& p) {
        return p.engine.scenes().activeScene()->findObjectsOfType<ZombieManager>();
    }

    /// Frames of every peer (1/60 s each, a real millisecond between) until `done` holds or
    /// `seconds` of the first peer's game time have passed; bounded by game time, not by how
    /// fast this machine runs three games.
    static bool runGameTime(std::initializer_list<SessionPeer*> peers, float seconds, const std::function<bool()>& done) {
        const float until = (*peers.begin())->engine.time().time() + seconds;
        while (!done()) {
            if ((*peers.begin())->engine.time().time() > until) return false;
            for (SessionPeer* p : peers) p->engine.runFrame(1.f / 60.f);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    std::vector<std::unique_ptr<SessionPeer>> peers;
};

TEST_F(ZombieAttackRoom, ASurvivorAmongZombiesLosesArmourFirstDiesOnceAndEveryPeerSeesIt) {
    LogCapture log;
    SessionPeer& a = launch("Horde");
    ASSERT_TRUE(test::runUntil({&a}, [&] { return playersReady(a, 1); }, 30));
    SessionPeer& b = launch("Horde");
    SessionPeer& c = launch("Horde");
    auto all = {&a, &b, &c};
    ASSERT_TRUE(test::runUntil(all, [&] { return playersReady(a, 3) && playersReady(b, 3) && playersReady(c, 3); }, 40));
    // The fallen survivor's game stays in the room, so every peer keeps its copy to look at.
    for (SessionPeer* p : all) test::holdLevelEnd(*p);
    ASSERT_TRUE(a.engine.service<RoomClient>()->isMasterClient());
    const int spawners = static_cast<int>(a.engine.scenes().activeScene()->findObjectsOfType<ZSpawner>().size());
    ASSERT_TRUE(test::runUntil(all, [&] { return log.count("Not master, no zombie spawning") >= 2 * spawners; }, 10));
    test::runFor(all, 1.0);
    EXPECT_EQ(log.count("Not master, no zombie spawning"), 2 * spawners) << "once per spawner on each of the two others";

    // Everyone stands still; the master's zombies gather round the last one to come.
    SessionPeer* victimOwner = &c;
    AttackHandler* victim = copyOf(c, c);
    ASSERT_TRUE(victim);
    RoomClient& master = *a.engine.service<RoomClient>();
    const Vec3 at = victim->ac->transform().position();
    for (int i = 0; i < 4; ++i) {
        const Vec3 offset(2.5f * std::cos(1.57f * i), 0.f, 2.5f * std::sin(1.57f * i));
        ASSERT_TRUE(master.instantiate(i % 2 ? "ZFat_mult_mob" : "ZMan_mult_mob", at + offset,
                                       LookRotation(-offset, kVec3Up)));
    }
    ZSpawner::shared(a.engine).zombiesTotalOnScene += 4;
    // A survivor that has been through a fight already (the whole run of blows from full
    // armour is the health test's): armour still in the top band, a third of its health.
    victim->armor = 60.f;
    victim->hp = 30.f;
    victim->refreshArmorHealth();
    struct Track {
        AttackHandler* owner;
        bool healthBeforeArmour = false;
        float lastHp;
    };
    std::vector<Track> tracks;
    for (SessionPeer* p : all) tracks.push_back({copyOf(*p, *p), false, copyOf(*p, *p)->hp});
    // Zombies chase the nearest survivor, dead or alive, so the spawners' zombies may fell
    // another survivor first and then stand over its body: the case holds for whichever dies.
    SessionPeer* peerOf[3] = {&a, &b, &c};
    ASSERT_TRUE(runGameTime(all, 90.f, [&] {
        for (size_t i = 0; i < tracks.size(); ++i) {
            Track& t = tracks[i];
            if (t.owner->hp < t.lastHp && t.owner->armor >= 50.f) t.healthBeforeArmour = true;
            t.lastHp = t.owner->hp;
            if (t.owner->isDead) {
                victimOwner = peerOf[i];
                victim = t.owner;
            }
        }
        return victim->isDead;
    })) << "no survivor died; the one among the zombies has armour " << victim->armor << ", health " << victim->hp;
    for (const Track& t : tracks) EXPECT_FALSE(t.healthBeforeArmour) << "health went while armour was at 50 or more";
    EXPECT_FLOAT_EQ(victim->armor, 0.f) << "the armour was gone before the health";
    EXPECT_EQ(a.engine.service<RoomClient>()->isMasterClient(), true);
    EXPECT_GT(ZSpawner::shared(a.engine).zSpawned, 0);
    EXPECT_EQ(ZSpawner::shared(b.engine).zSpawned, 0) << "only the master spawns";

    // Every peer's copy of the victim is dead, each by one death.
    ASSERT_TRUE(runGameTime(all, 10.f, [&] {
        for (SessionPeer* p : all)
            if (AttackHandler* h = copyOf(*p, *victimOwner); !h || !h->isDead) return false;
        return true;
    }));
    test::runFor(all, 1.0);
    const int owner = victimOwner->localPlayer()->getComponent<NetView>()->ownerActor();
    EXPECT_EQ(log.count("of player " + std::to_string(owner) + " is dead"), 3);
    for (SessionPeer* p : all) EXPECT_TRUE(copyOf(*p, *victimOwner)->zInput->isDead);
}

TEST_F(ZombieAttackRoom, ADeadZombiesBodyLeavesEveryPeerAfterItSettledAndSank) {
    SessionPeer& a = launch("Bodies");
    ASSERT_TRUE(test::runUntil({&a}, [&] { return playersReady(a, 1); }, 30));
    SessionPeer& b = launch("Bodies");
    auto all = {&a, &b};
    ASSERT_TRUE(test::runUntil(all, [&] { return playersReady(a, 2) && playersReady(b, 2); }, 40));
    ASSERT_TRUE(test::runUntil(all, [&] { return !zombies(a).empty() && zombies(b).size() == zombies(a).size(); }, 30));
    ZSpawner::shared(a.engine).spawningGranted = false;
    ZombieManager* killed = zombies(a).front();
    const int32_t id = killed->transform().root().object().getComponent<NetView>()->id();
    const int onScene = ZSpawner::shared(a.engine).zombiesTotalOnScene;
    killed->SetDead();
    const double diedAt = a.engine.time().time();
    auto gone = [&](SessionPeer& p) { return p.engine.service<RoomClient>()->findView(id) == nullptr; };
    // Settling (13 s), one pass over its bodies and the sinking (1 unit at 0.005 a step).
    ASSERT_TRUE(runGameTime(all, 30.f, [&] { return gone(a) && gone(b); }));
    EXPECT_GE(a.engine.time().time() - diedAt, 13.0 + 200 * 0.02 - 0.1);
    EXPECT_EQ(ZSpawner::shared(a.engine).zombiesTotalOnScene, onScene - 1);
}

}  // namespace
}  // namespace zs
