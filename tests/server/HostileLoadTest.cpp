// zs-roomd under hostile or heavy load, as a real process on loopback: floods of half-open
// connections, slow readers, long room lists, oversized replay buffers, members overreaching
// the master, and a server past its budget. Each runs at a scale that takes seconds.
#include "tests/support/TestSupport.h"
#include "tests/net/support/RoomdTest.h"
#include "tests/net/support/TestPeers.h"

#include "net/enet/HandshakeFlood.h"
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <chrono>
#include <set>
#include <thread>

namespace zs::test {
namespace {

// ---- the master's rights and the player cap ---------------------------------------------------

class RoomRightsTest : public RoomdTest {
protected:
    TestPeers peers{server.port()};
};

TEST_F(RoomRightsTest, OnlyTheMasterChangesTheRoomAndPlayersAreCapped) {
    EXPECT_TRUE(server.waitForLog("datagram batching active")) << "the server must batch its datagrams";
    TestPeer* host = peers.connect("host");
    TestPeer* guest = peers.connect("guest");
    TestPeer* late = peers.connect("late");
    ASSERT_TRUE(host && guest && late);
    RoomConnection::RoomOptions greedy;
    greedy.maxPlayers = 255;
    greedy.props = {{"mapName", "map1"}};
    greedy.lobbyKeys = {"mapName"};
    ASSERT_TRUE(peers.createRoom(*host, "r", greedy));
    EXPECT_EQ(host->last(PacketType::RoomJoined)->maxPlayers, 4) << "capped by the server's default";
    ASSERT_TRUE(peers.joinRoom(*guest, "r"));

    // A member that is not the master can neither close, hide nor rewrite the room.
    ASSERT_TRUE(guest->conn.setRoomFlags(false, false));
    ASSERT_TRUE(guest->conn.setRoomProps({{"mapName", "trap"}}));
    ASSERT_TRUE(peers.waitUntil([&] {
        for (const auto& n : guest->all(PacketType::Notice))
            if (n.text.find("only the master") != std::string::npos) return true;
        return false;
    }));
    peers.settle(0.2);
    EXPECT_EQ(host->count(PacketType::RoomUpdated), 0u);
    EXPECT_TRUE(peers.joinRoom(*late, "r")) << "the room stays open";
    EXPECT_EQ(*findProperty(late->last(PacketType::RoomJoined)->props, "mapName"), NetValue("map1"));

    // The master still can.
    ASSERT_TRUE(host->conn.setRoomFlags(false, true));
    auto updated = peers.waitFor(*guest, PacketType::RoomUpdated);
    ASSERT_TRUE(updated);
    EXPECT_FALSE(updated->open);
}

TEST(RoomdPlayerCap, ServerOptionSetsTheMostPlayersARoomHolds) {
    struct Case {
        const char* option;
        uint8_t asked;
        int expected;
    };
    for (const Case c : {Case{"16", 255, 16}, Case{"16", 6, 6}, Case{"2", 0, 2}}) {
        SCOPED_TRACE(std::string(c.option) + " / " + std::to_string(c.asked));
        RoomdProcess server({"--max-players", c.option});
        ASSERT_NE(server.port(), 0);
        TestPeers peers(server.port());
        TestPeer* host = peers.connect("host");
        ASSERT_TRUE(host);
        RoomConnection::RoomOptions o;
        o.maxPlayers = c.asked;
        ASSERT_TRUE(peers.createRoom(*host, "r", o));
        EXPECT_EQ(host->last(PacketType::RoomJoined)->maxPlayers, c.expected);
        EXPECT_EQ(server.stop(), 0);
    }
}

// ---- the replay buffer's cap ---------------------------------------------------------------------

class CappedBufferTest : public RoomdTest {
protected:
    CappedBufferTest() : RoomdTest({"--buffer-messages", "4", "--buffer-kb", "4"}) {}
    TestPeers peers{server.port()};
};

TEST_F(CappedBufferTest, BufferPastItsCountOrBytesRefusesTheSender) {
    TestPeer* host = peers.connect("host");
    ASSERT_TRUE(host && peers.createRoom(*host, "r"));
    int32_t object = host->conn.actor() * kIdsPerActor + 1;
    ASSERT_TRUE(host->conn.instantiate(object, "Mult_MainPlayerLocal_S", Vec3(), kQuatIdentity, 0));
    for (const char* name : {"RPC_A", "RPC_B", "RPC_C"})
        ASSERT_TRUE(host->conn.rpc(object, name, RpcTarget::AllBuffered, {std::string(1000, 'a')}));
    // The fifth entry passes the count; a replacement of RPC_A by 3.5 KB passes the bytes.
    ASSERT_TRUE(host->conn.rpc(object, "RPC_D", RpcTarget::AllBuffered, {1}));
    ASSERT_TRUE(host->conn.rpc(object, "RPC_A", RpcTarget::AllBuffered, {std::string(3500, 'b')}));
    ASSERT_TRUE(peers.waitUntil([&] {
        auto n = host->last(PacketType::Notice);
        return n && n->text.find("room buffer full") != std::string::npos;
    }));
    EXPECT_NE(host->last(PacketType::Notice)->text.find("RPC_D refused"), std::string::npos);
    peers.settle(0.2);
    EXPECT_EQ(host->rpcs("RPC_D").size(), 0u) << "a refused message is not relayed either";
    EXPECT_EQ(host->rpcs("RPC_A").size(), 1u);

    TestPeer* late = peers.connect("late");
    ASSERT_TRUE(late && peers.joinRoom(*late, "r"));
    ASSERT_TRUE(peers.waitUntil([&] { return late->count(PacketType::RpcEvent) == 3; }));
    peers.settle(0.2);
    EXPECT_EQ(late->count(PacketType::InstantiateEvent), 1u);
    EXPECT_EQ(late->count(PacketType::RpcEvent), 3u);
    EXPECT_EQ(late->rpcs("RPC_A")[0].args[0], NetValue(std::string(1000, 'a'))) << "the refused replacement";
}

// ---- long room lists -----------------------------------------------------------------------------

class ManyRoomsTest : public RoomdTest {
protected:
    ManyRoomsTest()
        : RoomdTest({"--max-peers", "1100", "--max-per-address", "1100", "--max-rooms", "1100", "--quiet"}) {}
    TestPeers peers{server.port()};
};

TEST_F(ManyRoomsTest, AThousandRoomsReachTheLobbyInParts) {
#if defined(__SANITIZE_ADDRESS__)
    // A sanitizer build's server is several times slower: at a thousand rooms its admission
    // control rightly refuses newcomers. The optimised build runs this case.
    GTEST_SKIP() << "a thousand rooms overload a sanitizer build's server";
#endif
    constexpr int kRooms = 1000;
    std::vector<TestPeer*> hosts;
    // One after another: the server holds few unfinished handshakes per address at once.
    for (int i = 0; i < kRooms; ++i) {
        TestPeer* host = peers.add(zs::test::numbered("h", i));
        ASSERT_TRUE(host && peers.waitUntil([&] { return host->conn.connected(); }));
        hosts.push_back(host);
    }
    // Long names and lobby properties: the list is about ten times what one packet carries.
    RoomConnection::RoomOptions o;
    o.props = {{"mapName", std::string(100, 'm')}, {"sectorID", 3}};
    o.lobbyKeys = {"mapName", "sectorID"};
    auto roomName = [](int i) { return std::to_string(i) + "-" + std::string(58, 'n'); };
    // In waves of 50; a busy server may refuse some, which ask again a moment later.
    for (int first = 0; first < kRooms; first += 50) {
        auto wave = [&](auto fn) {
            for (int i = first; i < std::min(kRooms, first + 50); ++i) fn(i, *hosts[size_t(i)]);
        };
        for (int attempt = 0; attempt < 50; ++attempt) {
            wave([&](int i, TestPeer& h) {
                if (!h.conn.inRoom()) h.conn.createRoom(roomName(i), o);
            });
            bool all = true;
            ASSERT_TRUE(peers.waitUntil([&] {
                bool settled = true;
                all = true;
                wave([&](int, TestPeer& h) {
                    settled &= !h.conn.joining();
                    all &= h.conn.inRoom();
                });
                return settled;
            }));
            if (all) break;
            peers.settle(0.2);
        }
    }
    for (TestPeer* h : hosts) ASSERT_TRUE(h->conn.inRoom());

    TestPeer* watcher = peers.connect("watcher");
    ASSERT_TRUE(watcher && watcher->conn.joinLobby());
    ASSERT_TRUE(peers.waitFor(*watcher, PacketType::RoomList, 20));
    auto parts = watcher->all(PacketType::RoomListPart);
    EXPECT_GE(parts.size(), 8u);
    std::set<std::string> names;
    for (const auto& part : parts)
        for (const auto& r : part.rooms) names.insert(r.name);
    const Packet last = *watcher->last(PacketType::RoomList);
    for (const auto& r : last.rooms) {
        names.insert(r.name);
        EXPECT_EQ(r.props, o.props);
    }
    EXPECT_EQ(names.size(), size_t(kRooms));

    // Lobby properties past their cap are refused with a reason.
    TestPeer* greedy = peers.connect("greedy");
    RoomConnection::RoomOptions big;
    big.props = {{"blurb", std::string(600, 'x')}};
    big.lobbyKeys = {"blurb"};
    ASSERT_TRUE(greedy);
    EXPECT_FALSE(peers.createRoom(*greedy, "big", big));
    EXPECT_NE(greedy->last(PacketType::CreateFailed)->text.find("lobby-listed properties"), std::string::npos);
}

// ---- a flood of half-open connections ------------------------------------------------------------

class FloodTest : public RoomdTest {
protected:
    FloodTest() : RoomdTest({"--max-peers", "100"}) {}
    TestPeers peers{server.port()};
};

TEST_F(FloodTest, RealPlayersConnectDuringAFloodOfHalfOpenRequests) {
    // One socket sends 3,000 connection requests a second and never finishes a handshake; it
    // starts with a burst of 2,000.
    enet::HandshakeFlood flood;
    ASSERT_TRUE(flood.ok());
    auto burst = [&](int n) { flood.burst(server.port(), n); };
    burst(2000);
    std::atomic<bool> stop{false};
    std::thread flooder([&] {
        while (!stop) {
            burst(3);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    int connected = 0;
    for (int i = 0; i < 5; ++i)
        if (peers.connect("player" + std::to_string(i))) ++connected;
    stop = true;
    flooder.join();
    EXPECT_EQ(connected, 5) << "every real player connects during the flood";
    EXPECT_TRUE(server.waitForLog("too many pending or open connections from one address", 3));
}

// ---- slow readers ------------------------------------------------------------------------------

class SlowReaderTest : public RoomdTest {
protected:
    // A byte rate that lets the sender's 300 KB through, so the queue cap is what acts.
    SlowReaderTest() : RoomdTest({"--peer-queue-kb", "64", "--relay-kbps", "4096"}) {}
    TestPeers peers{server.port()};
};

TEST_F(SlowReaderTest, PeerThatCannotKeepUpIsDroppedAndOthersGetEverything) {
    TestPeer* sender = peers.connect("sender");
    TestPeer* reader = peers.connect("reader");
    TestPeer* slow = peers.connect("slow");
    ASSERT_TRUE(sender && reader && slow);
    ASSERT_TRUE(peers.createRoom(*sender, "r"));
    ASSERT_TRUE(peers.joinRoom(*reader, "r"));
    ASSERT_TRUE(peers.joinRoom(*slow, "r"));
    slow->paused = true;
    // 300 KB within the message rate; the slow reader acknowledges none of it.
    for (int i = 0; i < 300; ++i) {
        ASSERT_TRUE(sender->conn.rpc(1, "RPC_Chunk", RpcTarget::Others, {i, std::string(1000, 'c')}));
        if (i % 50 == 49) peers.settle(0.05);
    }
    ASSERT_TRUE(peers.waitUntil([&] { return reader->rpcs("RPC_Chunk").size() == 300; }));
    EXPECT_TRUE(peers.waitUntil([&] { return server.waitForLog("cannot keep up", 0); }, 5));
    ASSERT_TRUE(peers.waitUntil([&] { return sender->count(PacketType::PlayerLeft) == 1; }));
    EXPECT_TRUE(sender->conn.inRoom());
    EXPECT_TRUE(reader->conn.inRoom());
    slow->paused = false;
    ASSERT_TRUE(peers.waitUntil([&] { return slow->disconnected; }));
    EXPECT_EQ(slow->disconnectReason, "cannot keep up");
}

// ---- the relay byte rate ---------------------------------------------------------------------------

class RelayRateTest : public RoomdTest {
protected:
    TestPeers peers{server.port()};
};

TEST_F(RelayRateTest, LargeMessagesPastTheByteRateAreRefusedThenTheSenderDroppedAndGameTrafficGoesOn) {
    TestPeer* flooder = peers.connect("flooder");
    TestPeer* player = peers.connect("player");
    TestPeer* reader = peers.connect("reader");
    ASSERT_TRUE(flooder && player && reader);
    ASSERT_TRUE(peers.createRoom(*flooder, "r"));
    ASSERT_TRUE(peers.joinRoom(*player, "r"));
    ASSERT_TRUE(peers.joinRoom(*reader, "r"));
    int32_t object = player->conn.actor() * kIdsPerActor + 1;
    ASSERT_TRUE(player->conn.instantiate(object, "Mult_MainPlayerLocal_S", Vec3(), kQuatIdentity, 0));
    // 24 KB at once, within the message rate (500 a second): the default 32 KB a second, with
    // bursts of 16 KB, lets two thirds through and refuses the rest with a reason.
    auto chunks = [&](int from, int to) {
        for (int i = from; i < to; ++i)
            ASSERT_TRUE(flooder->conn.rpc(1, "RPC_Chunk", RpcTarget::Others, {i, std::string(1000, 'c')}));
    };
    chunks(0, 24);
    ASSERT_TRUE(peers.waitUntil([&] {
        auto n = flooder->last(PacketType::Notice);
        return n && n->text.find("relay byte rate limit (32 KB per second) exceeded") != std::string::npos;
    }));
    EXPECT_TRUE(flooder->conn.inRoom()) << "refused, not dropped, a little past the rate";
    EXPECT_LT(reader->rpcs("RPC_Chunk").size(), 24u);
    // A second of the game's own traffic beside it: a buffered control message of five booleans
    // every frame at 60 fps, a stream of 15 floats 20 times a second, an RPC of 300 bytes.
    for (int frame = 0; frame < 60; ++frame) {
        ASSERT_TRUE(player->conn.rpc(object, "RPC_Controls", RpcTarget::OthersBuffered,
                                     {true, false, false, true, false}));
        if (frame % 3 == 0) {
            StreamEntry entry{object, {}};
            for (int k = 0; k < 15; ++k) entry.data.push_back(float(k));
            ASSERT_TRUE(player->conn.stream({entry}));
        }
        if (frame % 10 == 0) {
            ASSERT_TRUE(player->conn.rpc(object, "RPC_Shot", RpcTarget::All, {std::string(300, 's')}));
        }
        // Halfway, the flooder goes on far past the rate: 200 KB more at once.
        if (frame == 30) chunks(24, 224);
        peers.settle(1.0 / 60);
    }
    ASSERT_TRUE(peers.waitUntil([&] { return reader->rpcs("RPC_Controls").size() == 60; }));
    ASSERT_TRUE(peers.waitUntil([&] { return reader->rpcs("RPC_Shot").size() == 6; }));
    ASSERT_TRUE(peers.waitUntil([&] { return flooder->disconnected; }));
    EXPECT_EQ(flooder->disconnectReason, "sending too fast");
    EXPECT_TRUE(server.waitForLog("sending too fast", 0));
    size_t through = reader->rpcs("RPC_Chunk").size();
    EXPECT_GE(through, 12u);
    EXPECT_LT(through, 80u) << "messages past the byte rate are not relayed";
    EXPECT_FALSE(player->last(PacketType::Notice)) << "the game's traffic stays within every limit";
    EXPECT_TRUE(player->conn.inRoom());
    EXPECT_TRUE(reader->conn.inRoom());
}

// ---- admission control ----------------------------------------------------------------------------

class BusyServerTest : public RoomdTest {
protected:
    // A budget that single requests keep (sanitizer builds included) and the test's burst of
    // large messages to three members does not.
    BusyServerTest()
        : RoomdTest({"--pass-budget-ms", "1", "--max-players", "5", "--peer-queue-kb", "8192", "--relay-kbps",
                     "65536"}) {}
    TestPeers peers{server.port()};
};

TEST_F(BusyServerTest, NewRoomsAndJoinsAreRefusedWhileRunningRoomsGoOn) {
    TestPeer* host = peers.connect("host");
    TestPeer* guest = peers.connect("guest");
    TestPeer* newcomer = peers.connect("newcomer");
    TestPeer* third = peers.connect("third");
    TestPeer* fourth = peers.connect("fourth");
    ASSERT_TRUE(host && guest && newcomer && third && fourth);
    // Even the set-up may pass this budget: ask until the server takes the room and the guest.
    auto retry = [&](const std::function<bool()>& attempt) {
        return peers.waitUntil([&] { return attempt(); }, 15);
    };
    RoomConnection::RoomOptions five;
    five.maxPlayers = 5;
    ASSERT_TRUE(retry([&] { return peers.createRoom(*host, "r", five); }));
    for (TestPeer* member : {guest, third, fourth})
        ASSERT_TRUE(retry([&] { return peers.joinRoom(*member, "r"); }));
    // A burst of large messages to three members: its pass is past the budget, and the next
    // second refuses newcomers. (How a burst falls into passes varies, so it repeats until a
    // request meets a busy server.)
    size_t sent = 0;
    auto burst = [&] {
        for (int i = 0; i < 100; ++i, ++sent)
            ASSERT_TRUE(host->conn.rpc(1, "RPC_Busy", RpcTarget::Others, {int(sent), std::string(2000, 'b')}));
        ASSERT_TRUE(peers.waitUntil([&] { return guest->rpcs("RPC_Busy").size() == sent; }))
            << "the running room is served in full";
    };
    std::string createRefusal, joinRefusal;
    for (int attempt = 0; attempt < 30 && createRefusal.empty(); ++attempt) {
        burst();
        if (peers.createRoom(*newcomer, "other" + std::to_string(attempt))) {
            ASSERT_TRUE(newcomer->conn.leaveRoom());
            ASSERT_TRUE(peers.waitUntil([&] { return !newcomer->conn.inRoom(); }));
            continue;
        }
        createRefusal = newcomer->last(PacketType::CreateFailed)->text;
    }
    for (int attempt = 0; attempt < 30 && joinRefusal.empty(); ++attempt) {
        burst();
        if (peers.joinRoom(*newcomer, "r")) {
            ASSERT_TRUE(newcomer->conn.leaveRoom());
            ASSERT_TRUE(peers.waitUntil([&] { return !newcomer->conn.inRoom(); }));
            continue;
        }
        joinRefusal = newcomer->last(PacketType::JoinFailed)->text;
    }
    EXPECT_NE(createRefusal.find("server busy"), std::string::npos) << createRefusal;
    EXPECT_NE(joinRefusal.find("server busy"), std::string::npos) << joinRefusal;
    EXPECT_TRUE(server.waitForLog("refusing new rooms and joins so running rooms keep their latency", 0));
    // Once calm for a while, the server takes newcomers again.
    ASSERT_TRUE(peers.waitUntil([&] {
        if (newcomer->conn.inRoom()) return true;
        if (!newcomer->conn.joining()) newcomer->conn.joinRoom("r");
        return false;
    }, 10));
    EXPECT_TRUE(server.waitForLog("takes new rooms and joins again"));
}

}  // namespace
}  // namespace zs::test
