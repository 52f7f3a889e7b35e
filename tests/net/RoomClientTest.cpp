// The client layer on real engines: offline rooms, the level loader, and two engines meeting
// through a real zs-roomd.
#include "engine/scene/Component.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Object.h"
#include "engine/scene/Scene.h"
#include "engine/scene/TypeBuilder.h"
#include "net/NetObserved.h"
#include "net/NetView.h"
#include "net/RoomCallbacks.h"
#include "net/RoomClient.h"
#include "tests/net/support/RoomdTest.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace zs {
namespace {

/// Records what the network did to its object.
class NetProbe : public Component, public NetObserved, public RoomCallbacks {
public:
    // The name given here is what the tests pass to rpc; a send under another name would not reach
    // the handler.
    static void describe(TypeBuilder<NetProbe>& t) { t.rpc("RPC_Echo", &NetProbe::RPC_Echo); }

    // Notes value and sender together, so echoes and senders stay the same length and share their
    // index. The sender is asked for inside the handler, while the message it belongs to is being
    // delivered.
    void RPC_Echo(int32_t value) {
        echoes.push_back(value);
        senders.push_back(engine().service<RoomClient>()->rpcSender());
    }
    // Sends the counter, then the position; readStream must receive them in the same order and
    // with the same types. The counter is raised before sending, so the first value sent is 1 and
    // a lastRead of 0 means nothing has arrived.
    void writeStream(NetStream& s) override {
        s.send(++written);
        s.send(transform().position());
    }
    void readStream(NetStream& s) override {
        s.receive(lastRead);
        Vec3 pos;
        // Moves the object only if a position was really received; otherwise it stays where it is.
        if (s.receive(pos)) transform().setPosition(pos);
        ++reads;
    }
    void onJoinedRoom() override { ++joined; }

    std::vector<int32_t> echoes;
    std::vector<int32_t> senders;
    int32_t written = 0;
    int32_t lastRead = 0;
    int reads = 0;
    int joined = 0;
};

/// Callback order as one string per event.
struct Recorder : RoomCallbacks {
    // Kept in order of arrival with the payload in the text, so a test can compare a whole
    // sequence or wait for one exact event such as "list 1".
    std::vector<std::string> events;
    void onConnectedToMaster() override { events.push_back("connected"); }
    void onJoinedLobby() override { events.push_back("lobby"); }
    void onRoomListUpdate(const std::vector<RoomInfo>& rooms) override { events.push_back("list " + std::to_string(rooms.size())); }
    void onCreatedRoom() override { events.push_back("created"); }
    void onJoinedRoom() override { events.push_back("joined"); }
    void onCreateRoomFailed(const std::string& r) override { events.push_back("create failed " + r); }
    void onJoinRoomFailed(const std::string& r) override { events.push_back("join failed " + r); }
    void onPlayerEntered(const NetPlayer& p) override { events.push_back("entered " + std::to_string(p.actor)); }
    void onPlayerLeft(const NetPlayer& p) override { events.push_back("left " + std::to_string(p.actor)); }
    void onMasterClientSwitched(const NetPlayer& p) override { events.push_back("master " + std::to_string(p.actor)); }
    void onLeftRoom() override { events.push_back("left room"); }
    void onDisconnected(const std::string& r) override { events.push_back("disconnected " + r); }
    // Matches the whole text at any position, so it says that an event happened but not when or
    // how often.
    bool has(const std::string& e) const { return std::find(events.begin(), events.end(), e) != events.end(); }
};

/// One peer: an engine with a room client, the probe template and a menu and a level scene.
struct Peer {
    Engine engine;
    // A reference to the client that install returned for this engine. The engine is declared
    // first because the constructor needs it to bind this.
    RoomClient& client;
    Recorder recorder;

    explicit Peer(RoomClientSettings settings = {}) : client(RoomClient::install(engine, std::move(settings))) {
        client.addListener(&recorder);
        // Each peer registers the same template name, which lets one peer build a replica of an
        // object that another one instantiated.
        engine.templates().add("Probe", [](Scene& s) -> Object& {
            Object& o = s.createObject("Probe");
            o.addComponent<NetView>();
            o.addComponent<NetProbe>();
            return o;
        });
        engine.scenes().registerScene("menu", [](Scene& s) { s.createObject("MenuRoot"); });
        engine.scenes().registerScene("level", [](Scene& s) {
            Object& session = s.createObject("Session");
            // A fixed id that is part of the scene, unlike the ids instantiate hands out. The
            // level loader test addresses its message to this 7.
            session.addComponent<NetView>().viewId = 7;
            session.addComponent<NetProbe>();
        });
        engine.scenes().load("menu");
    }
    // Runs before the members are destroyed, so the client never holds a pointer to a recorder
    // that is already gone.
    ~Peer() { client.removeListener(&recorder); }

    // Gives null both when no object has the name and when it has no probe, so callers check the
    // result before using it.
    NetProbe* probeOn(const char* name) {
        Object* o = engine.find(name);
        return o ? o->getComponent<NetProbe>() : nullptr;
    }
};

using test::runUntil;

TEST(RoomClientOffline, LocalRoomMakesThisDeviceMasterAndLoopsMessagesBack) {
    Peer peer;
    peer.client.setOfflineMode(true);
    ASSERT_TRUE(peer.client.createRoom("localRoom"));
    peer.engine.runFrames(1);
    // No "lobby" entry: the offline room is reached without joining one.
    std::vector<std::string> expected = {"connected", "created", "joined"};
    EXPECT_EQ(peer.recorder.events, expected);
    EXPECT_TRUE(peer.client.isMasterClient());
    EXPECT_EQ(peer.client.playerCount(), 1);
    EXPECT_EQ(peer.client.currentRoom()->name, "localRoom");

    Object* obj = peer.client.instantiate("Probe", Vec3(1, 2, 3), kQuatIdentity, 0);
    ASSERT_TRUE(obj);
    NetView* view = obj->getComponent<NetView>();
    EXPECT_TRUE(view->isMine());
    // The first object of this device gets kIdsPerActor + 1; the lookup after the destroy uses the
    // same number.
    EXPECT_EQ(view->id(), kIdsPerActor + 1);
    EXPECT_EQ(obj->transform().position(), Vec3(1, 2, 3));

    // Targets that include this device come back on the next frame; Others reaches nobody.
    for (RpcTarget target : {RpcTarget::All, RpcTarget::Others, RpcTarget::MasterClient, RpcTarget::AllBuffered,
                             RpcTarget::OthersBuffered})
        ASSERT_TRUE(view->rpc("RPC_Echo", target, {int32_t(target)}));
    // Each message carried its own target as the value, so the echoes show which of the five sends
    // came back.
    NetProbe* probe = obj->getComponent<NetProbe>();
    EXPECT_TRUE(probe->echoes.empty()) << "delivered inside the send";
    peer.engine.runFrames(1);
    std::vector<int32_t> got = {int32_t(RpcTarget::All), int32_t(RpcTarget::MasterClient), int32_t(RpcTarget::AllBuffered)};
    EXPECT_EQ(probe->echoes, got);
    // Three entries of 1, not the list 3, 1: every echo names this device, actor 1, as its sender.
    EXPECT_EQ(probe->senders, std::vector<int32_t>(3, 1));

    // An argument that cannot travel is refused before sending.
    EXPECT_FALSE(view->rpc("RPC_Echo", RpcTarget::All, {obj->handle()}));

    // Taken before the destroy, because obj must not be used afterwards, while the handle can
    // still be asked and turns false.
    Handle<Object> handle = obj->handle();
    peer.client.destroy(*obj);
    peer.engine.runFrames(1);
    EXPECT_FALSE(handle);
    EXPECT_EQ(peer.client.findView(kIdsPerActor + 1), nullptr);

    ASSERT_TRUE(peer.client.leaveRoom());
    // The room is gone as soon as leaveRoom returns; the callback is looked for only after another
    // frame.
    EXPECT_FALSE(peer.client.inRoom());
    peer.engine.runFrames(1);
    EXPECT_EQ(peer.recorder.events.back(), "left room");
}

TEST(RoomClientLevelLoader, HoldsMessagesUntilTheLevelIsThereAndTellsItAboutTheRoom) {
    Peer peer;
    peer.client.setOfflineMode(true);
    ASSERT_TRUE(peer.client.createRoom("localRoom"));
    peer.engine.runFrames(1);  // joined while the menu is active

    auto load = peer.client.loadLevel("level");
    ASSERT_TRUE(load);
    // A message for the level's session (view 7), sent while the level loads, waits for it:
    // a stand-in in the menu sends it and is gone before the next frame.
    Object* sessionStandIn = &peer.engine.scenes().activeScene()->createObject("StandIn");
    NetView& standIn = sessionStandIn->addComponent<NetView>();
    standIn.assign(7, 1, 0, {});
    ASSERT_TRUE(standIn.rpc("RPC_Echo", RpcTarget::All, {77}));
    // Frees id 7 before the level's own view with that id appears.
    peer.client.unregisterView(standIn);
    peer.engine.scenes().activeScene()->destroy(*sessionStandIn);

    ASSERT_TRUE(runUntil({&peer}, [&] { return load->isDone(); }));
    // Leaves frames for the held message and the room callback to be delivered after the load is
    // done.
    peer.engine.runFrames(2);
    NetProbe* session = peer.probeOn("Session");
    ASSERT_TRUE(session);
    // The room was joined before this object existed, so the one call can only come from being
    // told afterwards.
    EXPECT_EQ(session->joined, 1);
    EXPECT_EQ(session->echoes, std::vector<int32_t>{77});
    EXPECT_TRUE(peer.client.isMessageQueueRunning());
}

class RoomClientOnline : public test::RoomdTest {
protected:
    // Sets only the port of the running server and the name. Everything else keeps its default, so
    // peers made from this share a game version unless a test changes it.
    RoomClientSettings settings(const char* name) {
        RoomClientSettings s;
        s.port = server.port();
        s.playerName = name;
        return s;
    }
};

TEST_F(RoomClientOnline, TwoEnginesExchangeMessagesAndStreams) {
    Peer a(settings("a")), b(settings("b"));
    ASSERT_TRUE(a.client.connectUsingSettings());
    ASSERT_TRUE(b.client.connectUsingSettings());
    ASSERT_TRUE(runUntil({&a, &b}, [&] { return a.client.connected() && b.client.connected(); }));
    RoomOptions options;
    options.customRoomProperties = {{"mapName", "map1"}, {"sectorID", 2}};
    options.customRoomPropertiesForLobby = {"mapName", "sectorID"};
    ASSERT_TRUE(a.client.createRoom("Tname", options));
    // The room must exist on the server before b asks for it by name.
    ASSERT_TRUE(runUntil({&a, &b}, [&] { return a.client.inRoom(); }));
    ASSERT_TRUE(b.client.joinRoom("Tname"));
    // Waits for both sides, since b being in the room does not mean that a has heard of it yet.
    ASSERT_TRUE(runUntil({&a, &b}, [&] { return b.client.inRoom() && a.client.playerCount() == 2; }));
    EXPECT_TRUE(a.client.isMasterClient());
    EXPECT_FALSE(b.client.isMasterClient());
    EXPECT_EQ(b.client.masterActor(), a.client.localActor());
    EXPECT_TRUE(a.recorder.has("entered " + std::to_string(b.client.localActor())));

    Object* mine = a.client.instantiate("Probe", Vec3(1, 0, 0), kQuatIdentity, 0);
    ASSERT_TRUE(mine);
    // The id is the same on both peers and finds the replica; the view pointers belong to one
    // engine each.
    const int32_t id = mine->getComponent<NetView>()->id();
    ASSERT_TRUE(runUntil({&a, &b}, [&] { return b.client.findView(id) != nullptr; }));
    NetView* replica = b.client.findView(id);
    EXPECT_FALSE(replica->isMine());
    EXPECT_EQ(replica->ownerActor(), a.client.localActor());

    ASSERT_TRUE(mine->getComponent<NetView>()->rpc("RPC_Echo", RpcTarget::Others, {42}));
    NetProbe* remote = replica->object().getComponent<NetProbe>();
    ASSERT_TRUE(runUntil({&a, &b}, [&] { return !remote->echoes.empty(); }));
    EXPECT_EQ(remote->echoes, std::vector<int32_t>{42});
    EXPECT_EQ(remote->senders, std::vector<int32_t>{a.client.localActor()});
    // Checked once b has the message, so a had time to receive it too if Others included the
    // sender.
    EXPECT_TRUE(mine->getComponent<NetProbe>()->echoes.empty());

    // Two seconds of engine time at the default 20 sends per second.
    NetProbe* owner = mine->getComponent<NetProbe>();
    mine->transform().setPosition(Vec3(5, 6, 7));
    int writtenBefore = owner->written;
    int readsBefore = remote->reads;
    // 120 frames of 1/60 s make two seconds of engine time, at 20 sends a second about 40; the
    // bounds of 38 and 41 leave room for where the frames fall. The short sleep gives the messages
    // real time to pass through the server.
    for (int i = 0; i < 120; ++i) {
        a.engine.runFrame(1.f / 60.f);
        b.engine.runFrame(1.f / 60.f);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Lets b catch up. The last number read equals the last number written once nothing is on its
    // way.
    runUntil({&a, &b}, [&] { return remote->lastRead == owner->written; }, 2);
    // Taken after the wait, so sends made during it count as well.
    int sent = owner->written - writtenBefore;
    EXPECT_GE(sent, 38);
    EXPECT_LE(sent, 41);
    // Lower than the bound for sends, so some written updates may go without a separate read.
    EXPECT_GE(remote->reads - readsBefore, 30);
    EXPECT_LE(remote->reads - readsBefore, sent + 2);  // a send from before may still have been on its way
    EXPECT_EQ(replica->object().transform().position(), Vec3(5, 6, 7));
    EXPECT_EQ(remote->written, 0) << "a replica never writes its stream";

    // The master leaves: b takes over and a's object goes.
    Handle<Object> replicaObject = replica->object().handle();
    ASSERT_TRUE(a.client.leaveRoom());
    ASSERT_TRUE(runUntil({&a, &b}, [&] { return b.client.isMasterClient() && !replicaObject; }));
    // After leaving, a's own number may read 0. The text then falls back to actor 1, the number of
    // the peer that created the room.
    EXPECT_TRUE(b.recorder.has("left " + std::to_string(a.client.localActor() == 0 ? 1 : a.client.localActor())));
    EXPECT_TRUE(b.recorder.has("master " + std::to_string(b.client.localActor())));
    EXPECT_EQ(b.client.playerCount(), 1);
}

TEST_F(RoomClientOnline, RefusalsAndTheLobbyReachTheCallbacks) {
    Peer a(settings("a")), b(settings("b"));
    RoomClientSettings other = settings("c");
    // Only the version differs from the other two, which is enough to give c its own rooms on the
    // same server.
    other.gameVersion = "1.6";
    Peer c(other);
    for (Peer* p : {&a, &b, &c}) ASSERT_TRUE(p->client.connectUsingSettings());
    ASSERT_TRUE(runUntil({&a, &b, &c}, [&] { return a.client.connected() && b.client.connected() && c.client.connected(); }));
    ASSERT_TRUE(b.client.joinLobby());
    ASSERT_TRUE(c.client.joinLobby());
    // Both have seen the empty list before a creates a room, so a later "list 1" must come from
    // that room.
    ASSERT_TRUE(runUntil({&a, &b, &c}, [&] { return b.recorder.has("list 0") && c.recorder.has("list 0"); }));
    ASSERT_TRUE(a.client.createRoom("Tname"));
    ASSERT_TRUE(runUntil({&a, &b, &c}, [&] { return a.recorder.has("created") && b.recorder.has("list 1"); }));
    EXPECT_EQ(b.client.roomList().at(0).name, "Tname");
    ASSERT_TRUE(c.client.roomList().empty());

    ASSERT_TRUE(a.client.setRoomOpen(false));
    // A closed room drops out of the list although it still exists, as the refused join below
    // shows.
    ASSERT_TRUE(runUntil({&a, &b, &c}, [&] { return b.client.roomList().empty(); }));
    ASSERT_TRUE(c.client.createRoom("Tname"));  // another version: no clash
    ASSERT_TRUE(runUntil({&a, &b, &c}, [&] { return c.recorder.has("created"); }));
    // True only means that the request went out; the refusal arrives later through the callback,
    // with the server's reason.
    ASSERT_TRUE(b.client.joinRoom("Tname"));
    ASSERT_TRUE(runUntil({&a, &b, &c}, [&] { return b.recorder.has("join failed room Tname is closed"); }));
    std::vector<std::string> lobby = {"connected", "lobby", "list 0"};
    // Taking three entries is within range: "list 0", "list 1" and the failed join have already
    // been waited for.
    EXPECT_EQ(std::vector<std::string>(b.recorder.events.begin(), b.recorder.events.begin() + 3), lobby);
}

}  // namespace
}  // namespace zs
