// The owner's relay of held buttons: engines meeting through a real zs-roomd, a protocol-level
// late joiner reading the room's buffer, and the offline room where nothing is relayed.
#include "engine/core/Log.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Object.h"
#include "engine/scene/Scene.h"
#include "net/NetView.h"
#include "net/RoomClient.h"
#include "player/ZPlayerInput.h"
#include "tests/net/support/RoomdTest.h"
#include "tests/net/support/TestPeers.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

namespace zs {
namespace {

constexpr const char* kTemplate = "Survivor";

/// One engine with a room client, a level scene and a survivor template (view first).
struct Peer {
    Engine engine;
    RoomClient& client;

    explicit Peer(RoomClientSettings settings = {}) : client(RoomClient::install(engine, std::move(settings))) {
        engine.templates().add(kTemplate, [](Scene& s) -> Object& {
            Object& o = s.createObject(kTemplate);
            o.addComponent<NetView>();
            o.addComponent<ZPlayerInput>();
            return o;
        });
        engine.scenes().registerScene("level", [](Scene&) {});
        engine.scenes().load("level");
    }

    ZPlayerInput* survivor(int32_t viewId) const {
        NetView* v = client.findView(viewId);
        return v ? v->object().getComponent<ZPlayerInput>() : nullptr;
    }
};

/// Frames of 1/60 s on every peer, with real time for the network in between, until `done`;
/// false after `seconds` of wall time (generous: the machine may be loaded).
bool runUntil(std::initializer_list<Peer*> peers, const std::function<bool()>& done, double seconds = 20,
              test::TestPeers* protocolPeers = nullptr) {
    auto step = [&] {
        for (Peer* p : peers) p->engine.runFrame(1.f / 60.f);
        if (protocolPeers) protocolPeers->settle(0.001);
    };
    // About 200 frames a second at most: the owner relays once per frame and the room service
    // limits each peer to 500 messages a second.
    return test::runUntil(step, done, seconds, std::chrono::milliseconds(5));
}

class RelayOnline : public test::RoomdTest {
protected:
    RoomClientSettings settings(const char* name) {
        RoomClientSettings s;
        s.port = server.port();
        s.playerName = name;
        return s;
    }
    bool join(Peer& p, std::initializer_list<Peer*> all) {
        if (!p.client.connectUsingSettings()) return false;
        if (!runUntil(all, [&] { return p.client.connected(); })) return false;
        if (!p.client.joinRoom("room")) return false;
        return runUntil(all, [&] { return p.client.inRoom(); });
    }
};

TEST_F(RelayOnline, TheOwnerRelaysItsHeldButtonsAndALateJoinerGetsOnlyTheLatest) {
    Peer a(settings("a")), b(settings("b"));
    ASSERT_TRUE(a.client.connectUsingSettings());
    ASSERT_TRUE(runUntil({&a}, [&] { return a.client.connected(); }));
    ASSERT_TRUE(a.client.createRoom("room"));
    ASSERT_TRUE(runUntil({&a}, [&] { return a.client.inRoom(); }));
    ASSERT_TRUE(join(b, {&a, &b}));

    Object* mine = a.client.instantiate(kTemplate, Vec3(0.f), kQuatIdentity);
    ASSERT_TRUE(mine);
    const int32_t id = mine->getComponent<NetView>()->id();
    ZPlayerInput* owner = mine->getComponent<ZPlayerInput>();
    EXPECT_TRUE(owner->isLocal);
    ASSERT_TRUE(runUntil({&a, &b}, [&] { return b.survivor(id) != nullptr; }));
    ZPlayerInput* replica = b.survivor(id);
    EXPECT_FALSE(replica->isLocal) << "identity is known when the input is created";

    // The replica's readers register the relayed names; the owner's auto-fire presses Fire1.
    for (const char* name : {"Fire1", "Fire3", "Weapon"}) replica->GetButton(name);
    owner->GetButton("Fire1");
    owner->PrimaryFire(true);
    bool sawPress = false;
    ASSERT_TRUE(runUntil({&a, &b}, [&] {
        sawPress = sawPress || replica->GetButtonDown("Fire1");
        return replica->GetButton("Fire1");
    }));
    EXPECT_TRUE(sawPress) << "the replica's weapon sees the owner's press";
    EXPECT_FALSE(replica->GetButton("Fire3"));
    owner->GetButton("Fire3");
    owner->GrenadeThrow(true);
    ASSERT_TRUE(runUntil({&a, &b}, [&] { return replica->GetButtonDown("Fire3"); }));
    owner->GrenadeThrow(false);
    ASSERT_TRUE(runUntil({&a, &b}, [&] { return replica->GetButtonUp("Fire3"); }));
    EXPECT_TRUE(replica->GetButton("Fire1"));

    // Let the last sends reach the room, then hold the owner still: a peer joining now hears
    // only what the room kept for it.
    for (int i = 0; i < 10; ++i) runUntil({&a, &b}, [] { return false; }, 0.01);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    test::TestPeers protocol(server.port());
    test::TestPeer* late = protocol.connect("late");
    ASSERT_TRUE(late);
    ASSERT_TRUE(protocol.joinRoom(*late, "room"));
    protocol.settle(0.5);
    std::vector<Packet> relayed = late->rpcs("RPC_updateControls");
    ASSERT_EQ(relayed.size(), 1u) << "the room keeps one relayed state per survivor";
    EXPECT_EQ(relayed[0].objectId, id);
    EXPECT_EQ(relayed[0].actor, a.client.localActor());
    ASSERT_EQ(relayed[0].args.size(), 5u);
    const bool latest[5] = {false, false, true, false, false};  // Weapon, Sprint, Fire1, Fire3, Perks
    for (size_t i = 0; i < 5; ++i) {
        const bool* v = relayed[0].args[i].get<bool>();
        ASSERT_TRUE(v) << "argument " << i;
        EXPECT_EQ(*v, latest[i]) << "argument " << i;
    }

    // Another peer cannot steer the survivor: its relayed controls are dropped.
    {
        LogCapture log;
        NetArray forged = {false, false, false, true, false};
        ASSERT_TRUE(late->conn.rpc(id, "RPC_updateControls", RpcTarget::Others, forged));
        ASSERT_TRUE(runUntil({&b}, [&] { return log.contains("who does not own it; dropped"); }, 20, &protocol));
        EXPECT_FALSE(replica->GetButton("Fire3"));
        EXPECT_TRUE(replica->GetButton("Fire1"));
    }

    // Running again, the replicas never relay: every relayed state comes from the owner.
    late->clear();
    ASSERT_TRUE(runUntil({&a, &b}, [&] { return late->rpcs("RPC_updateControls").size() >= 30; }, 20, &protocol));
    for (const Packet& p : late->rpcs("RPC_updateControls")) EXPECT_EQ(p.actor, a.client.localActor());

    // A late joining engine picks up the held button once its reader has asked for it.
    Peer c(settings("c"));
    ASSERT_TRUE(join(c, {&a, &b, &c}));
    ASSERT_TRUE(runUntil({&a, &b, &c}, [&] {
        ZPlayerInput* r = c.survivor(id);
        return r && r->GetButton("Fire1");
    }));
    EXPECT_FALSE(c.survivor(id)->isLocal);
}

TEST(RelayOffline, TheLocalRoomRelaysNothing) {
    Peer peer;
    peer.client.setOfflineMode(true);
    ASSERT_TRUE(peer.client.createRoom("localRoom"));
    peer.engine.runFrames(1);
    Object* obj = peer.client.instantiate(kTemplate, Vec3(0.f), kQuatIdentity);
    ASSERT_TRUE(obj);
    ZPlayerInput* in = obj->getComponent<ZPlayerInput>();
    EXPECT_TRUE(in->isLocal);
    peer.engine.runFrames(120);
    // The relay asks for its five buttons every frame; offline nobody asked.
    EXPECT_EQ(in->buttonsState.count("Perks"), 0u);
    EXPECT_EQ(in->axesData.size(), 5u);
}

}  // namespace
}  // namespace zs
