// The game's zombie in a room on a real zs-roomd: every peer sees every death once and counts it
// once, whoever struck the blow; a late joiner finds the dead dead and the living where their
// owner has them; only the owner picks the animation variant; a zombie set on fire burns alike
// everywhere.
#include "content/ContentModule.h"
#include "engine/anim/Animator.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Log.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/RigidBody.h"
#include "engine/scene/Object.h"
#include "engine/scene/Scene.h"
#include "hud/HUDProcessing.h"
#include "net/NetView.h"
#include "net/RoomClient.h"
#include "tests/net/support/RoomdTest.h"
#include "tests/session/support/SessionPeer.h"
#include "zombies/ZombieManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace zs {
namespace {

using test::SessionPeer;
using test::TempDir;

constexpr int kChest = 9;

class ZombieRoom : public test::RoomdTest {
protected:
    struct Peer {
        std::unique_ptr<TempDir> dir;
        std::unique_ptr<SessionPeer> game;
        RoomClient* client = nullptr;
        Engine& engine() { return game->engine; }
    };

    /// A connected game with the content kit on a flat ground.
    Peer& connect() {
        Peer p;
        p.dir = std::make_unique<TempDir>();
        p.game = std::make_unique<SessionPeer>(p.dir->path());
        Engine& e = p.game->engine;
        AudioSystem::install(e, true);
        registerContent(e);
        e.scenes().registerScene("zombie_yard", [](Scene& s) {
            Object& ground = s.createObject("Ground");
            ground.transform().setPosition({0.f, -0.5f, 0.f});
            ground.addComponent<BoxCollider>().setSize({200.f, 1.f, 200.f});
        });
        EXPECT_TRUE(e.scenes().load("zombie_yard"));
        RoomClientSettings s;
        s.port = server.port();
        p.client = &RoomClient::install(e, s);
        EXPECT_TRUE(p.client->connectUsingSettings());
        peers.push_back(std::move(p));
        Peer& added = peers.back();
        EXPECT_TRUE(runAll([&] { return added.client->connected(); }));
        return added;
    }

    bool runAll(const std::function<bool()>& done, double seconds = 20) {
        auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > until) return false;
            for (Peer& p : peers) p.engine().runFrame(1.f / 60.f);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    void runAllFor(double seconds) { runAll([] { return false; }, seconds); }

    static ZombieManager* zombie(Peer& p, int32_t viewId) {
        NetView* view = p.client->findView(viewId);
        return view ? view->object().getComponentInChildren<ZombieManager>(true) : nullptr;
    }
    static int kills(Peer& p) { return HUDProcessing::shared(p.engine()).i_frags_zombies; }
    static int frags(Peer& p) { return HUDProcessing::shared(p.engine()).fragStat["frags"]; }
    static void chestShot(ZombieManager& z) {
        RigidBody& rb = *z.bodies[kChest].get();
        const Vec3 at = rb.position();
        z.BulletImpact(at + Vec3(0.f, 0.f, 2.f), at, rb.object().handle(), 44, kVec3Forward);
    }
    static Vec3 where(ZombieManager& z) { return z.animator->transform().position(); }

    std::deque<Peer> peers;
};

TEST_F(ZombieRoom, EveryPeerCountsEveryDeathOnceAndALateJoinerSeesThemAsTheyAre) {
    Peer& a = connect();
    Peer& b = connect();
    Peer& c = connect();
    ASSERT_TRUE(a.client->createRoom("Yard"));
    ASSERT_TRUE(runAll([&] { return a.client->inRoom(); }));
    ASSERT_TRUE(b.client->joinRoom("Yard"));
    ASSERT_TRUE(c.client->joinRoom("Yard"));
    ASSERT_TRUE(runAll([&] { return a.client->playerCount() == 3 && b.client->playerCount() == 3 &&
                                    c.client->playerCount() == 3; }));

    // The master spawns three zombies; every peer gets them, with the owner's variant.
    std::vector<int32_t> ids;
    for (int i = 0; i < 3; ++i) {
        Object* o = a.client->instantiate("ZMan_mult_mob", Vec3(4.f * i, 0.f, 6.f), kQuatIdentity);
        ASSERT_NE(o, nullptr);
        ids.push_back(o->getComponent<NetView>()->id());
    }
    auto everyoneHas = [&](Peer& p) {
        for (int32_t id : ids)
            if (!zombie(p, id) || zombie(p, id)->animVariant < 0) return false;
        return true;
    };
    auto describe = [&] {
        std::string out;
        for (Peer* p : {&a, &b, &c})
            for (int32_t id : ids)
                out += std::to_string(id) + ":" + (zombie(*p, id) ? std::to_string(zombie(*p, id)->animVariant) : "none") + " ";
        return out;
    };
    ASSERT_TRUE(runAll([&] { return everyoneHas(a) && everyoneHas(b) && everyoneHas(c); })) << describe();
    for (int32_t id : ids) {
        EXPECT_EQ(zombie(b, id)->animVariant, zombie(a, id)->animVariant);
        EXPECT_EQ(zombie(c, id)->animVariant, zombie(a, id)->animVariant);
    }

    // A replica's peer picking a variant is not obeyed, and says so once.
    {
        LogCapture log;
        NetView* view = c.client->findView(ids[2]);
        const int32_t other = (zombie(a, ids[2])->animVariant + 1) % std::max<int>(1, zombie(a, ids[2])->animVariants.size());
        view->rpc("RPC_SetAnimVariant", RpcTarget::Others, {Value(other)});
        view->rpc("RPC_SetAnimVariant", RpcTarget::Others, {Value(other)});
        runAllFor(0.5);
        EXPECT_EQ(log.count("who does not own it; ignored"), 2) << "a and b, once each";
        EXPECT_EQ(zombie(a, ids[2])->animVariant, zombie(b, ids[2])->animVariant);
    }

    // b kills the first on its replica; a and c kill the second in the same frame.
    chestShot(*zombie(b, ids[0]));
    ASSERT_TRUE(zombie(b, ids[0])->isDead);
    chestShot(*zombie(a, ids[1]));
    chestShot(*zombie(c, ids[1]));
    ASSERT_TRUE(runAll([&] {
        for (Peer* p : {&a, &b, &c})
            if (!zombie(*p, ids[0])->isDead || !zombie(*p, ids[1])->isDead) return false;
        return true;
    }));
    runAllFor(1.0);  // every buffered death message has arrived everywhere
    for (Peer* p : {&a, &b, &c}) {
        EXPECT_EQ(kills(*p), 2);
        EXPECT_EQ(frags(*p), 2);
        EXPECT_FALSE(zombie(*p, ids[2])->isDead);
    }

    // The owner moves the living one; a fourth peer joins and finds everything as it is.
    zombie(a, ids[2])->animator->transform().setPosition({9.f, 0.f, 12.f});
    Peer& d = connect();
    ASSERT_TRUE(d.client->joinRoom("Yard"));
    ASSERT_TRUE(runAll([&] { return d.client->inRoom() && everyoneHas(d); }));
    ASSERT_TRUE(runAll([&] {
        return zombie(d, ids[0])->isDead && zombie(d, ids[1])->isDead &&
               Distance(where(*zombie(d, ids[2])), where(*zombie(a, ids[2]))) < 0.3f;
    }, 10));
    EXPECT_FALSE(zombie(d, ids[2])->isDead);
    runAllFor(0.5);
    EXPECT_EQ(kills(d), 2) << "the late joiner counts each buffered death once";
    for (Peer* p : {&a, &b, &c}) EXPECT_EQ(kills(*p), 2);

    // The owner's zombie catches fire: every other peer sees it burn the same way.
    zombie(a, ids[2])->MSG_AttackedByFire();
    ASSERT_TRUE(runAll([&] {
        for (Peer* p : {&b, &c, &d})
            if (zombie(*p, ids[2])->notOnFire) return false;
        return true;
    }));
    const float variation = zombie(a, ids[2])->animator->getFloat("FireVariation");
    for (Peer* p : {&b, &c, &d}) {
        EXPECT_TRUE(zombie(*p, ids[2])->flame->activeSelf());
        EXPECT_EQ(zombie(*p, ids[2])->animator->getFloat("FireVariation"), variation);
    }
}

}  // namespace
}  // namespace zs
