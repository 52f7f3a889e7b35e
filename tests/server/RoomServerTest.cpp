// zs-roomd as a real process on loopback with several protocol-level clients.
#include "net/TransportClient.h"
#include "net/protocol/PacketCodec.h"
#include "tests/net/support/RoomdTest.h"
#include "tests/net/support/TestPeers.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>

namespace zs::test {
namespace {

RoomConnection::RoomOptions lobbyListed(NetProperties props, uint8_t maxPlayers = 4) {
    RoomConnection::RoomOptions o;
    o.maxPlayers = maxPlayers;
    // The keys are copied before props is moved from below; the other way round there would be
    // nothing left to list.
    for (const auto& [k, v] : props) o.lobbyKeys.push_back(k);
    o.props = std::move(props);
    return o;
}

class RoomServerTest : public RoomdTest {
protected:
    // The RoomdTest base is built before any member, so server.port() can already be read when
    // peers is initialised.
    explicit RoomServerTest(std::vector<std::string> args = {}) : RoomdTest(std::move(args)), peers(server.port()) {}

    /// A peer in `room` (created by the first call).
    TestPeer& member(const std::string& name, const std::string& room = "r") {
        // The first caller creates the room, so it holds actor number 1 and is the master; later
        // callers join in call order. Tests rely on this when they compare with a literal actor 1
        // or expect the second member to inherit. The checks are EXPECTs because gtest's ASSERT
        // macros need a function returning void, and this one returns a reference.
        TestPeer* p = peers.connect(name);
        EXPECT_TRUE(p);
        if (!roomMade_) {
            EXPECT_TRUE(peers.createRoom(*p, room));
            roomMade_ = true;
        } else {
            EXPECT_TRUE(peers.joinRoom(*p, room));
        }
        return *p;
    }

    TestPeers peers;
    // One flag for the whole fixture, not one per room name: once it is set, member() joins
    // whatever room it is given. A test that creates the room itself sets the flag by hand so that
    // later members join.
    bool roomMade_ = false;
};

TEST_F(RoomServerTest, CreatedRoomIsListedWithLobbyPropertiesOnly) {
    TestPeer* watcher = peers.connect("watcher");
    ASSERT_TRUE(watcher);
    // The watcher enters the lobby before any room exists, so the test covers both the empty first
    // list and the update sent when a room appears.
    ASSERT_TRUE(watcher->conn.joinLobby());
    ASSERT_TRUE(peers.waitFor(*watcher, PacketType::RoomList));
    EXPECT_TRUE(watcher->last(PacketType::RoomList)->rooms.empty());

    TestPeer* host = peers.connect("host");
    auto options = lobbyListed({{"mapName", "map1"}, {"sectorID", 2}, {"playerName", "Player's room"}});
    // Inserted after lobbyListed() has collected its keys, so "rate" becomes a room property
    // without a lobby key. The creator must see it in RoomJoined, and the lobby entry must lack
    // it.
    options.props.insert(options.props.begin(), {"rate", 10});  // set but not listed
    ASSERT_TRUE(peers.createRoom(*host, "Tname", options));
    auto joined = host->last(PacketType::RoomJoined);
    EXPECT_TRUE(joined->created);
    EXPECT_EQ(joined->master, joined->actor);
    EXPECT_EQ(*findProperty(joined->props, "rate"), NetValue(10));

    ASSERT_TRUE(peers.waitUntil([&] {
        auto list = watcher->last(PacketType::RoomList);
        return list && list->rooms.size() == 1;
    }));
    const RoomInfo room = watcher->last(PacketType::RoomList)->rooms[0];
    EXPECT_EQ(room.name, "Tname");
    EXPECT_EQ(room.players, 1);
    EXPECT_EQ(room.maxPlayers, 4);
    NetProperties expected = {{"mapName", "map1"}, {"sectorID", 2}, {"playerName", "Player's room"}};
    EXPECT_EQ(room.props, expected);

    // A second room of the same name is refused with a reason; the first stays listed.
    TestPeer* rival = peers.connect("rival");
    EXPECT_FALSE(peers.createRoom(*rival, "Tname"));
    EXPECT_NE(rival->last(PacketType::CreateFailed)->text.find("exists"), std::string::npos);
}

TEST_F(RoomServerTest, JoinsAreRefusedWithReasons) {
    TestPeer& host = member("p1");
    for (int i = 2; i <= 4; ++i) member("p" + std::to_string(i));
    // Three PlayerEntered events at the host mean that all four seats are taken before the fifth
    // peer tries.
    EXPECT_TRUE(peers.waitUntil([&] { return host.count(PacketType::PlayerEntered) == 3; }));

    TestPeer* fifth = peers.connect("p5");
    EXPECT_FALSE(peers.joinRoom(*fifth, "r"));
    EXPECT_NE(fifth->last(PacketType::JoinFailed)->text.find("full"), std::string::npos);
    EXPECT_FALSE(peers.joinRoom(*fifth, "nowhere"));
    EXPECT_NE(fifth->last(PacketType::JoinFailed)->text.find("does not exist"), std::string::npos);
    ASSERT_TRUE(fifth->conn.joinRandom());
    // The two joinRoom calls gave one JoinFailed each, so the answer to joinRandom is the third.
    // Counting matters here because last() alone would already return the older refusal.
    ASSERT_TRUE(peers.waitUntil([&] { return fifth->count(PacketType::JoinFailed) == 3; }));
    EXPECT_EQ(fifth->last(PacketType::JoinFailed)->text, "no open room to join");

    // The creator's own limit holds too.
    TestPeer* duoHost = peers.connect("duo1");
    // The limit of 2 counts the creator: duo1 and p5 fill the room, so duo3 is refused although a
    // default room would still have space. It also shows that p5 can join after three refusals.
    ASSERT_TRUE(peers.createRoom(*duoHost, "duo", lobbyListed({}, 2)));
    EXPECT_TRUE(peers.joinRoom(*fifth, "duo"));
    TestPeer* third = peers.connect("duo3");
    EXPECT_FALSE(peers.joinRoom(*third, "duo"));
}

TEST_F(RoomServerTest, ClosedRoomLeavesTheListAndRefusesJoins) {
    TestPeer& host = member("host");
    TestPeer* watcher = peers.connect("watcher");
    ASSERT_TRUE(watcher->conn.joinLobby());
    ASSERT_TRUE(peers.waitUntil([&] {
        auto list = watcher->last(PacketType::RoomList);
        return list && list->rooms.size() == 1;
    }));
    ASSERT_TRUE(host.conn.setRoomFlags(false, false));
    // The watcher is still in the lobby, so the room has to vanish through a fresh list and not
    // through a new lobby join.
    ASSERT_TRUE(peers.waitUntil([&] { return watcher->last(PacketType::RoomList)->rooms.empty(); }));
    auto updated = peers.waitFor(host, PacketType::RoomUpdated);
    ASSERT_TRUE(updated);
    EXPECT_FALSE(updated->open);
    EXPECT_FALSE(updated->visible);

    ASSERT_TRUE(watcher->conn.leaveLobby());
    EXPECT_FALSE(peers.joinRoom(*watcher, "r"));
    EXPECT_NE(watcher->last(PacketType::JoinFailed)->text.find("closed"), std::string::npos);
    ASSERT_TRUE(watcher->conn.joinRandom());
    // The first failure came from joining by name; the second shows that a random join does not
    // pick the closed room either, though it has free seats.
    ASSERT_TRUE(peers.waitUntil([&] { return watcher->count(PacketType::JoinFailed) == 2; }));
}

TEST_F(RoomServerTest, LateJoinerGetsTheBufferWithReplacedMessages) {
    TestPeer& a = member("a");
    TestPeer& b = member("b");
    // Object ids are blocks of kIdsPerActor per actor: the owner's number times the block size,
    // plus an offset. Ids below the first actor's block, such as the 1, 3 and 5 used in other
    // tests, belong to the scene.
    const int32_t obj = a.conn.actor() * kIdsPerActor + 1;
    ASSERT_TRUE(a.conn.instantiate(obj, "Mult_MainPlayerLocal_S", Vec3(1, 2, 3), kQuatIdentity, 0));
    // All fifty share object, name and sender, so the buffer keeps just the last (50) while the
    // live peer b still receives each one.
    for (int i = 1; i <= 50; ++i) ASSERT_TRUE(a.conn.rpc(obj, "RPC_Controls", RpcTarget::OthersBuffered, {i}));
    ASSERT_TRUE(a.conn.rpc(obj, "RPC_SetSkin", RpcTarget::AllBuffered, {"red"}));
    // Once b has seen the skin message, the server has handled everything a sent before it.
    // Without this wait b's own RPC_Controls could enter the buffer earlier and change the replay
    // order checked below.
    ASSERT_TRUE(peers.waitUntil([&] { return b.rpcs("RPC_SetSkin").size() == 1; }));
    ASSERT_TRUE(b.conn.rpc(obj, "RPC_Controls", RpcTarget::AllBuffered, {-1}));  // other sender: kept apart
    ASSERT_TRUE(a.conn.rpc(obj, "RPC_Shot", RpcTarget::All, {}));                // not buffered
    // Live peers get every message; OthersBuffered skips its sender.
    ASSERT_TRUE(peers.waitUntil([&] {
        return b.rpcs("RPC_Shot").size() == 1 && b.rpcs("RPC_Controls").size() == 51 && a.rpcs("RPC_Controls").size() == 1;
    }));
    // A wrong extra copy might still be on its way, so the exact count is checked again after a
    // pause.
    peers.settle();
    EXPECT_EQ(a.rpcs("RPC_Controls").size(), 1u);

    TestPeer& late = member("late");
    ASSERT_TRUE(peers.waitUntil([&] { return late.rpcs("RPC_Controls").size() == 2; }));
    peers.settle();
    std::vector<std::string> order;
    // Creation and messages are gathered into one list because their relative order matters: the
    // object has to exist before a message addresses it. RPC_Shot must be absent, and a's Controls
    // come before the skin because the last replacement was sent before it.
    for (const auto& p : late.received) {
        if (p.type == PacketType::InstantiateEvent) order.push_back("create");
        if (p.type == PacketType::RpcEvent)
            order.push_back(p.name + " " + std::to_string(p.actor) + " " + p.args.at(0).toString());
    }
    std::vector<std::string> expected = {"create", "RPC_Controls 1 50", "RPC_SetSkin 1 \"red\"",
                                         "RPC_Controls 2 -1"};
    EXPECT_EQ(order, expected);
    auto created = late.last(PacketType::InstantiateEvent);
    EXPECT_EQ(created->objectId, obj);
    EXPECT_EQ(created->actor, a.conn.actor());
    EXPECT_EQ(created->name, "Mult_MainPlayerLocal_S");
    EXPECT_EQ(created->pos, Vec3(1, 2, 3));
}

TEST_F(RoomServerTest, MasterLeavingHandsOverAndTakesItsObjects) {
    TestPeer& a = member("a");
    TestPeer& b = member("b");
    TestPeer& c = member("c");
    // The object belongs to a, so it must disappear when a leaves. Waiting for RPC_Anim at c makes
    // sure that both the object and its buffered message reached the room first.
    const int32_t obj = a.conn.actor() * kIdsPerActor + 7;
    ASSERT_TRUE(a.conn.instantiate(obj, "ZMan_mult_mob", Vec3(), kQuatIdentity, 0));
    ASSERT_TRUE(a.conn.rpc(obj, "RPC_Anim", RpcTarget::AllBuffered, {3}));
    ASSERT_TRUE(peers.waitUntil([&] { return c.rpcs("RPC_Anim").size() == 1; }));

    ASSERT_TRUE(a.conn.leaveRoom());
    ASSERT_TRUE(peers.waitFor(a, PacketType::LeftRoom));
    for (TestPeer* p : {&b, &c}) {
        ASSERT_TRUE(peers.waitFor(*p, PacketType::MasterChanged));
        // Actor 2 takes over from actor 1. Only MasterChanged is waited for, so PlayerLeft and
        // DestroyEvent have to be there by the time it arrives.
        EXPECT_EQ(p->last(PacketType::MasterChanged)->master, b.conn.actor());
        EXPECT_EQ(p->last(PacketType::PlayerLeft)->actor, 1);
        EXPECT_EQ(p->last(PacketType::DestroyEvent)->objectId, obj);
    }
    // MasterClient now reaches b alone, whoever sends.
    ASSERT_TRUE(c.conn.rpc(1, "RPC_RequestSpawn", RpcTarget::MasterClient, {1234}));
    ASSERT_TRUE(peers.waitUntil([&] { return b.rpcs("RPC_RequestSpawn").size() == 1; }));
    EXPECT_EQ(b.rpcs("RPC_RequestSpawn")[0].actor, c.conn.actor());
    // The pause gives a copy wrongly sent back to c time to show up; an empty list checked at once
    // would prove nothing.
    peers.settle();
    EXPECT_TRUE(c.rpcs("RPC_RequestSpawn").empty());

    // The leaver's object and its buffered message are gone for later joiners.
    TestPeer& late = member("late");
    // There is no event to wait for when the expected result is that nothing arrives, so the test
    // lets time pass before it counts.
    peers.settle();
    EXPECT_EQ(late.count(PacketType::InstantiateEvent), 0u);
    EXPECT_TRUE(late.rpcs("RPC_Anim").empty());
    EXPECT_EQ(late.last(PacketType::RoomJoined)->master, b.conn.actor());
}

TEST_F(RoomServerTest, DestroyedObjectTakesItsBufferedMessagesAlong) {
    TestPeer& a = member("a");
    TestPeer& b = member("b");
    const int32_t kept = a.conn.actor() * kIdsPerActor + 1;
    const int32_t gone = a.conn.actor() * kIdsPerActor + 2;
    for (int32_t id : {kept, gone}) {
        ASSERT_TRUE(a.conn.instantiate(id, "ZFat_mult_mob", Vec3(), kQuatIdentity, 0));
        // The id travels as the argument too, and both objects start out alike, so whatever
        // differs in the replay comes from destroying one of them.
        ASSERT_TRUE(a.conn.rpc(id, "RPC_Dead", RpcTarget::AllBuffered, {id}));
    }
    // Only the owner (or the master) may destroy: b's attempt is refused.
    ASSERT_TRUE(b.conn.destroy(kept));
    // The refusal arrives as a Notice and b stays connected. The first DestroyEvent b then sees
    // must be for the object that a destroyed itself.
    ASSERT_TRUE(peers.waitFor(b, PacketType::Notice));
    ASSERT_TRUE(a.conn.destroy(gone));
    ASSERT_TRUE(peers.waitFor(b, PacketType::DestroyEvent));
    EXPECT_EQ(b.last(PacketType::DestroyEvent)->objectId, gone);

    TestPeer& late = member("late");
    ASSERT_TRUE(peers.waitUntil([&] { return late.rpcs("RPC_Dead").size() == 1; }));
    peers.settle();
    ASSERT_EQ(late.count(PacketType::InstantiateEvent), 1u);
    EXPECT_EQ(late.last(PacketType::InstantiateEvent)->objectId, kept);
    EXPECT_EQ(late.rpcs("RPC_Dead").size(), 1u);
    EXPECT_EQ(late.rpcs("RPC_Dead")[0].objectId, kept);

    // The master may destroy anyone's object; a scene object's destruction stays buffered.
    const int32_t bobj = b.conn.actor() * kIdsPerActor + 1;
    ASSERT_TRUE(b.conn.instantiate(bobj, "ZMan_mult_mob", Vec3(), kQuatIdentity, 0));
    // The late peer got one creation from the replay, so b's new object is the second. Waiting for
    // it ensures that the object exists before the master destroys it.
    ASSERT_TRUE(peers.waitUntil([&] { return late.count(PacketType::InstantiateEvent) == 2; }));
    ASSERT_TRUE(a.conn.destroy(bobj));
    ASSERT_TRUE(a.conn.destroy(5));
    ASSERT_TRUE(peers.waitUntil([&] { return late.count(PacketType::DestroyEvent) == 2; }));
    TestPeer& last = member("last");
    ASSERT_TRUE(peers.waitFor(last, PacketType::DestroyEvent));
    peers.settle();
    // The replay now holds the creation of kept and the destruction of scene object 5. Object bobj
    // leaves no trace, as its creation is removed. Object 5 never had a buffered creation to
    // remove, so joiners need the DestroyEvent itself.
    ASSERT_EQ(last.count(PacketType::InstantiateEvent), 1u);
    EXPECT_EQ(last.last(PacketType::InstantiateEvent)->objectId, kept);
    EXPECT_EQ(last.count(PacketType::DestroyEvent), 1u);
    EXPECT_EQ(last.last(PacketType::DestroyEvent)->objectId, 5);
}

TEST_F(RoomServerTest, StreamsFlowFromOwnersOnly) {
    TestPeer& a = member("a");  // master
    TestPeer& b = member("b");
    TestPeer& c = member("c");
    const int32_t obj = b.conn.actor() * kIdsPerActor + 1;
    ASSERT_TRUE(b.conn.instantiate(obj, "Mult_MainPlayerLocal_S", Vec3(), kQuatIdentity, 0));
    ASSERT_TRUE(peers.waitFor(c, PacketType::InstantiateEvent));

    // 40 sends at 20 per second; loopback may still drop a sequenced packet now and then.
    for (int i = 1; i <= 40; ++i) {
        // The running number i goes first in the data, so the receiver can tell order and loss
        // from the values alone.
        ASSERT_TRUE(b.conn.stream({{obj, {i, Vec3(float(i), 0, 0)}}}));
        b.conn.flush();
        peers.settle(0.05);
    }
    // Streams by non-owners: a's for b's object, c's for a scene object (master only).
    ASSERT_TRUE(a.conn.stream({{obj, {-1}}}));
    ASSERT_TRUE(c.conn.stream({{3, {-2}}}));
    ASSERT_TRUE(a.conn.stream({{3, {99}}}));
    peers.settle(0.5);

    std::vector<int32_t> seen;
    for (const auto& p : c.all(PacketType::StreamEvent))
        for (const auto& e : p.streams)
            if (e.objectId == obj) {
                EXPECT_EQ(p.actor, b.conn.actor());
                // Only the first value is kept, which is either b's counter from 1 to 40 or the
                // refused -1.
                seen.push_back(*e.data.at(0).get<int32_t>());
            }
    // Up to ten of the forty may be lost, but more than forty would mean duplicates or foreign
    // data. Sequenced delivery may skip values, yet must not go backwards.
    EXPECT_GE(seen.size(), 30u);
    EXPECT_LE(seen.size(), 40u);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end())) << "sequenced streams arrived out of order";
    EXPECT_EQ(std::count(seen.begin(), seen.end(), -1), 0);
    for (const auto& p : b.all(PacketType::StreamEvent))
        for (const auto& e : p.streams) {
            EXPECT_EQ(e.objectId, 3);
            EXPECT_EQ(e.data.at(0), NetValue(99));
        }
    // A single event also shows that b's own forty streams are not echoed to it and that neither
    // of the refused streams came through.
    EXPECT_EQ(b.count(PacketType::StreamEvent), 1u);
}

TEST_F(RoomServerTest, ObjectIdsComeFromTheCreatorsBlock) {
    TestPeer& a = member("a");
    TestPeer& b = member("b");
    const int32_t own = b.conn.actor() * kIdsPerActor + 1;
    // The id lies in a's block, so b's request is answered with a Notice and creates nothing.
    ASSERT_TRUE(b.conn.instantiate(a.conn.actor() * kIdsPerActor + 1, "ZMan_mult_mob", Vec3(), kQuatIdentity, 0));
    ASSERT_TRUE(peers.waitFor(b, PacketType::Notice));
    ASSERT_TRUE(b.conn.instantiate(own, "ZMan_mult_mob", Vec3(), kQuatIdentity, 0));
    ASSERT_TRUE(b.conn.instantiate(own, "ZWoman_mult_mob", Vec3(), kQuatIdentity, 0));
    peers.settle(0.5);
    // Of b's three requests just the middle one counts: the first used a foreign block and the
    // third repeats a live id. The first name, ZMan_mult_mob, must therefore stand.
    ASSERT_EQ(a.count(PacketType::InstantiateEvent), 1u);
    EXPECT_EQ(a.last(PacketType::InstantiateEvent)->name, "ZMan_mult_mob");
}

TEST_F(RoomServerTest, GameVersionsAndProtocolVersionsAreKeptApart) {
    TestPeer& host = member("old", "shared");
    (void)host;
    // Another game version is let in but kept in a space of its own: an empty lobby, no join by
    // name, no random join, and room names that do not clash.
    TestPeer* newer = peers.connect("new", "1.6");
    ASSERT_TRUE(newer);
    ASSERT_TRUE(newer->conn.joinLobby());
    ASSERT_TRUE(peers.waitFor(*newer, PacketType::RoomList));
    EXPECT_TRUE(newer->last(PacketType::RoomList)->rooms.empty());
    ASSERT_TRUE(newer->conn.leaveLobby());
    EXPECT_FALSE(peers.joinRoom(*newer, "shared"));
    ASSERT_TRUE(newer->conn.joinRandom());
    // Two failures are expected, one for the join by name and one for the random join.
    ASSERT_TRUE(peers.waitUntil([&] { return newer->count(PacketType::JoinFailed) == 2; }));
    EXPECT_TRUE(peers.createRoom(*newer, "shared"));  // same name, other version

    TestPeer* stranger = peers.add("stranger", "1.5", kProtocolVersion + 1);
    // Unlike a different game version, a different protocol version ends the connection, so the
    // test waits for the disconnect and not for a refusal packet.
    ASSERT_TRUE(peers.waitUntil([&] { return stranger->disconnected; }));
    EXPECT_EQ(stranger->disconnectReason, "protocol version mismatch");
    EXPECT_TRUE(server.waitForLog("protocol version mismatch"));
}

TEST_F(RoomServerTest, RoomPropertiesReachMembersAndTheLobby) {
    TestPeer* host = peers.connect("host");
    ASSERT_TRUE(peers.createRoom(*host, "r", lobbyListed({{"mapName", "map1"}})));
    // The room was made here to give it a lobby key, so member() must be told to join it and not
    // create a second "r".
    roomMade_ = true;
    TestPeer& guest = member("guest");
    TestPeer* watcher = peers.connect("watcher");
    ASSERT_TRUE(watcher->conn.joinLobby());
    // "wave" was not among the lobby keys given at creation, so setting it later must reach the
    // guest but not the lobby entry, which shows just the new mapName.
    ASSERT_TRUE(host->conn.setRoomProps({{"mapName", "map2"}, {"wave", 3}}));
    ASSERT_TRUE(peers.waitUntil([&] {
        auto list = watcher->last(PacketType::RoomList);
        return list && list->rooms.size() == 1 && list->rooms[0].props == NetProperties{{"mapName", "map2"}};
    }));
    auto updated = peers.waitFor(guest, PacketType::RoomUpdated);
    ASSERT_TRUE(updated);
    NetProperties expected = {{"mapName", "map2"}, {"wave", 3}};
    EXPECT_EQ(updated->props, expected);
}

TEST_F(RoomServerTest, VanishedPeerIsTreatedAsLeftWithinTenSeconds) {
    TestPeer& a = member("a");
    TestPeer& b = member("b");
    auto start = std::chrono::steady_clock::now();
    a.conn.abandon();
    // a sends no leave request, so b learns of it through the server's timeout alone. The wait
    // allows 15 seconds so that a slow answer fails on the 12-second check below with a clear
    // cause.
    ASSERT_TRUE(peers.waitUntil([&] { return b.last(PacketType::MasterChanged).has_value(); }, 15));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(12));
    EXPECT_EQ(b.last(PacketType::PlayerLeft)->actor, 1);
    EXPECT_TRUE(server.waitForLog("timed out"));
}

// ---- hostile input -----------------------------------------------------------------------------

std::vector<uint8_t> encoded(const Packet& p) { return PacketCodec::encode(p); }

// A valid greeting for the raw connections. It opens the session in most cases and is itself the
// bad input in the "second hello" case.
Packet hello() {
    Packet p;
    p.type = PacketType::Hello;
    p.protocolVersion = kProtocolVersion;
    p.gameVersion = "1.5";
    p.name = "mallory";
    return p;
}

struct BadInput {
    const char* name;
    // Whether the greeting goes out first, so that the bytes are judged inside an opened session
    // and not refused for coming too early.
    bool helloFirst;
    std::vector<uint8_t> bytes;
    // Compared in full with the text for the server's disconnect code, so a drop for the wrong
    // reason fails too.
    const char* reason;
};

std::vector<BadInput> badInputs() {
    // One valid message is the base for several cases. Changing a single thing at a time ties each
    // refusal to that change, while the unchanged bytes serve the cases where only the moment is
    // wrong.
    Packet rpc;
    rpc.type = PacketType::Rpc;
    rpc.objectId = 1;
    rpc.name = "RPC_X";
    rpc.args = {1, "two"};
    auto good = encoded(rpc);
    auto truncated = good;
    truncated.resize(good.size() - 2);
    auto trailing = good;
    // The message before the extra byte is complete, so this case demands that decoding uses up
    // the whole packet.
    trailing.push_back(0);
    auto badTarget = encoded(rpc);
    // Type is byte 0, the object id 1 to 4, the name length 5 and 6, "RPC_X" 7 to 11, which puts
    // the target at index 12.
    badTarget[1 + 4 + 2 + 5] = 9;  // type, objectId, name length, name, then the target
    // Sized first, then the header written: resizing a three-byte list sets off a false
    // -Warray-bounds in GCC 12 at -O3.
    std::vector<uint8_t> longName(3 + 255, 'x');
    longName[0] = static_cast<uint8_t>(PacketType::JoinRoom);
    // Low byte first, 0xFF 0x00 is 255, and 255 characters do follow. The packet is therefore
    // complete and must be refused for the length of the name, not for missing data.
    longName[1] = 0xFF;
    longName[2] = 0x00;
    // Object 1, name "X" and target 0 are followed by a huge count and then nothing, so the count
    // has to be checked against the bytes that remain.
    std::vector<uint8_t> hugeArray = {static_cast<uint8_t>(PacketType::Rpc), 1, 0, 0, 0, 1, 0, 'X', 0, 0xFF, 0xFF};
    // Correctly encoded, but a type that the server sends and does not accept; the expected reason
    // is the same as for broken bytes.
    Packet welcome;
    welcome.type = PacketType::Welcome;
    return {
        {"unknown type", true, {0xEE, 1, 2}, "malformed packet"},
        {"truncated", true, truncated, "malformed packet"},
        {"trailing bytes", true, trailing, "malformed packet"},
        {"bad target", true, badTarget, "malformed packet"},
        {"name too long", true, longName, "malformed packet"},
        {"array count beyond the packet", true, hugeArray, "malformed packet"},
        {"oversized", true, std::vector<uint8_t>(kMaxClientPacketBytes + 100, 0x0A), "malformed packet"},
        {"server packet", true, encoded(welcome), "malformed packet"},
        {"before hello", false, good, "out-of-order request"},
        {"second hello", true, encoded(hello()), "out-of-order request"},
        {"message outside a room", true, good, "out-of-order request"},
    };
}

TEST_F(RoomServerTest, BadPacketsDropTheSenderAndNobodyElse) {
    TestPeer& a = member("a");
    TestPeer& b = member("b");
    for (const auto& bad : badInputs()) {
        SCOPED_TRACE(bad.name);
        // A bare transport connection per case, because these peers must control every byte they
        // send, including whether a greeting is sent at all.
        TransportClient raw;
        ASSERT_TRUE(raw.connect("127.0.0.1", server.port()));
        TransportEvent ev;
        bool closed = false;
        uint32_t reason = 0;
        ASSERT_TRUE(peers.waitUntil([&] { return raw.poll(ev, 0) && ev.kind == TransportEvent::Kind::Connected; }));
        if (bad.helloFirst) raw.send(encoded(hello()), Delivery::Reliable);
        raw.send(bad.bytes, Delivery::Reliable);
        ASSERT_TRUE(peers.waitUntil([&] {
            // Earlier events, such as a reply to the greeting, may be queued ahead of the
            // disconnect, so the queue is drained. The flag outlives the lambda because poll()
            // hands out the disconnect once.
            while (raw.poll(ev, 0))
                if (ev.kind == TransportEvent::Kind::Disconnected) {
                    closed = true;
                    reason = ev.reason;
                }
            return closed;
        }));
        EXPECT_EQ(disconnectReasonText(static_cast<DisconnectReason>(reason)), std::string(bad.reason));
    }
    EXPECT_TRUE(server.waitForLog("dropping peer"));
    EXPECT_TRUE(server.alive());
    // The room carries on.
    ASSERT_TRUE(a.conn.rpc(1, "RPC_Ping", RpcTarget::Others, {}));
    // Both members joined before the bad packets, so this delivery shows that their room survived
    // all the drops.
    EXPECT_TRUE(peers.waitUntil([&] { return b.rpcs("RPC_Ping").size() == 1; }));
}

class RateLimitedServerTest : public RoomServerTest {
protected:
    RateLimitedServerTest() : RoomServerTest({"--msg-rate", "50"}) {}
};

TEST_F(RateLimitedServerTest, FloodIsRefusedButTheConnectionStays) {
    TestPeer& a = member("a");
    TestPeer& b = member("b");
    // The loop sends far faster than 50 per second, so most of the 300 must be refused.
    for (int i = 0; i < 300; ++i) ASSERT_TRUE(a.conn.rpc(1, "RPC_Flood", RpcTarget::Others, {i}));
    auto notice = peers.waitFor(a, PacketType::Notice);
    ASSERT_TRUE(notice);
    EXPECT_NE(notice->text.find("rate limit"), std::string::npos);
    peers.settle(0.5);
    size_t got = b.rpcs("RPC_Flood").size();
    // The bounds are loose because the allowance refills while the flood is handled: about one
    // second's worth gets through, plus whatever is earned meanwhile.
    EXPECT_GE(got, 40u);
    EXPECT_LT(got, 150u);
    EXPECT_FALSE(a.disconnected);
    // At 50 per second, 1.1 seconds earns back more than enough for one further message.
    peers.settle(1.1);  // the bucket refills
    ASSERT_TRUE(a.conn.rpc(1, "RPC_Later", RpcTarget::Others, {}));
    EXPECT_TRUE(peers.waitUntil([&] { return b.rpcs("RPC_Later").size() == 1; }));
}

}  // namespace
}  // namespace zs::test

namespace zs::test {
namespace {

class LimitedServerTest : public RoomdTest {
protected:
    LimitedServerTest() : RoomdTest({"--max-peers", "2", "--max-rooms", "1"}) {}
    TestPeers peers{server.port()};
};

TEST_F(LimitedServerTest, PeerAndRoomLimitsAreRefusedWithReasons) {
    TestPeer* a = peers.connect("a");
    TestPeer* b = peers.connect("b");
    ASSERT_TRUE(a && b);
    TestPeer* c = peers.add("c");
    // The limit of two peers is met by a and b, so c is dropped with a reason instead of being
    // left to wait.
    ASSERT_TRUE(peers.waitUntil([&] { return c->disconnected; }));
    EXPECT_EQ(c->disconnectReason, "server full");

    ASSERT_TRUE(peers.createRoom(*a, "one"));
    EXPECT_FALSE(peers.createRoom(*b, "two"));
    EXPECT_NE(b->last(PacketType::CreateFailed)->text.find("room limit"), std::string::npos);
    // The room limit stops new rooms but not joins, so b can still enter the one that exists.
    EXPECT_TRUE(peers.joinRoom(*b, "one"));
}

// zs-netcli drives the server from a script and prints what it receives.
TEST_F(LimitedServerTest, NetcliRunsScriptsAndFailsOnAMissedExpect) {
    auto run = [&](const std::string& script, std::string& out) {
        // The script sits inside single shell quotes, so it may contain double quotes but no
        // single ones. Error output is merged into out so that a failing check can print it.
        std::string cmd = std::string(ZS_BINARY_DIR "/tools/netcli/zs-netcli --port ") +
                          std::to_string(server.port()) + " -e '" + script + "' 2>&1";
        FILE* pipe = popen(cmd.c_str(), "r");
        char buf[512];
        while (fgets(buf, sizeof buf, pipe)) out += buf;
        // pclose() returns a wait status, not the exit code. The code is extracted for a normal
        // exit, and -1 stands for any other end.
        int status = pclose(pipe);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    std::string out;
    // The tool is alone in its room as actor 1 and sends to All, so it receives its own message
    // and the script's second expect can succeed.
    EXPECT_EQ(run("connect; create r 4 mapName=map1; expect \"created room r\"; "
                  "rpc 5 RPC_X All 3 v(1,2,3) \"two words\"; expect RPC_X; quit", out), 0) << out;
    EXPECT_NE(out.find("rpc from=1 object=5 RPC_X 3 (1, 2, 3) \"two words\""), std::string::npos) << out;
    std::string missed;
    // The text never comes, so after 0.3 seconds the tool must exit with 1, which lets a calling
    // script notice the failure.
    EXPECT_EQ(run("connect; expect \"never said\" 0.3", missed), 1) << missed;
}

}  // namespace
}  // namespace zs::test
