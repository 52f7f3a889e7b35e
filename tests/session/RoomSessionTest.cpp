// The level session between games on a real zs-roomd: every command reaches every peer and only
// its requester spawns, a leaving player lowers the goal, the direct launch creates or joins the
// room, the master hides the room after a minute, and a failed connection plays offline.
#include "engine/app/AppOptions.h"
#include "engine/core/Log.h"
#include "engine/scene/Object.h"
#include "engine/scene/Scene.h"
#include "net/NetView.h"
#include "net/RoomClient.h"
#include "session/DirectLaunch.h"
#include "session/LevelManager.h"
#include "session/PlayerSpawn.h"
#include "session/SessionModule.h"
#include "tests/net/support/RoomdTest.h"
#include "tests/session/support/SessionPeer.h"
#include "zombies/ZSpawner.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>

namespace zs {
namespace {

using test::SessionPeer;
using test::TempDir;

// Each test gets a server from the base class and builds its games as locals, so they are gone
// before the fixture's folder is.
class RoomSession : public test::RoomdTest {
protected:

    /// A game whose device identity lives in the shared folder: all games here are one device.
    std::unique_ptr<SessionPeer> game() {
        auto p = std::make_unique<SessionPeer>(device.path());
        p->registerTestLevel();
        p->engine.scenes().registerScene("menu", [](Scene& s) { s.createObject("MenuRoot"); });
        return p;
    }
    // Options as the command line would give them, pointing at this test's server. Sector 1 is
    // chosen so that a test can tell it from the first zone.
    AppOptions directLaunch(const std::string& room) {
        AppOptions o;
        o.headless = true;
        o.rooms = "127.0.0.1:" + std::to_string(server.port());
        o.room = room;
        o.scene = "test_level";
        o.sector = 1;
        o.dataDir = device.path().string();
        return o;
    }
    TempDir device;
};

// Each of the three commands is heard by three games, nine hearings in all: three match the
// hearer's own signature and spawn, the other six are logged as foreign. The exact 3 and 6 are
// what show both full delivery and a single spawn per request.
TEST_F(RoomSession, EveryPeerHearsEveryCommandAndOnlyTheRequesterSpawns) {
    // The other tests set up through installSession; this one installs only the room client, so it
    // registers the types itself.
    registerSessionTypes();
    auto a = game(), b = game(), c = game();
    std::vector<RoomClient*> clients;
    for (SessionPeer* p : {a.get(), b.get(), c.get()}) {
        RoomClientSettings s;
        s.port = server.port();
        clients.push_back(&RoomClient::install(p->engine, s));
        ASSERT_TRUE(p->engine.scenes().load("menu"));
        ASSERT_TRUE(clients.back()->connectUsingSettings());
    }
    // This is an initializer list of plain pointers; the games are still owned by a, b and c,
    // which must outlive every wait that uses it.
    auto all = {a.get(), b.get(), c.get()};
    ASSERT_TRUE(test::runUntil(all, [&] {
        return clients[0]->connected() && clients[1]->connected() && clients[2]->connected();
    }));
    // All three are in the room (joined from the menu) before any level asks for a spawn.
    ASSERT_TRUE(clients[0]->createRoom("Three"));
    // The room must exist before the other two ask for it by name.
    ASSERT_TRUE(test::runUntil(all, [&] { return clients[0]->inRoom(); }));
    ASSERT_TRUE(clients[1]->joinRoom("Three"));
    ASSERT_TRUE(clients[2]->joinRoom("Three"));
    ASSERT_TRUE(test::runUntil(all, [&] {
        return clients[0]->playerCount() == 3 && clients[1]->playerCount() == 3 && clients[2]->playerCount() == 3;
    }));

    // One capture sees the log of all three games, so the counts below are sums over them. It
    // starts after the joining to leave that part out.
    LogCapture log;
    for (RoomClient* rc : clients) ASSERT_TRUE(rc->loadLevel("test_level"));
    // Waits for the log lines as well as the players, since a replica can appear before the last
    // foreign command is heard.
    auto everyoneSeesThree = [&] {
        for (SessionPeer* p : all)
            if (p->players().size() != 3) return false;
        return log.count("Spawn command, but not my signature") == 6;
    };
    bool ok = test::runUntil(all, everyoneSeesThree);
    ASSERT_TRUE(ok) << log.count("Spawn command, but not my signature");
    // The wait above stops as soon as six lines are seen; the extra time lets a surplus one show
    // up before the exact counts.
    test::runFor(all, 0.3);  // nothing more arrives
    EXPECT_EQ(log.count("RPC_SpawnCommand: Local Player Joined, mode: online"), 3);
    EXPECT_EQ(log.count("Spawn command, but not my signature"), 6);
    EXPECT_EQ(log.count("RPC_RequestSpawn: "), 3) << "the master answers every request";
    EXPECT_EQ(log.count("Offline Mode"), 0);

    // One player of its own per game, at a spawn point, and the replicas of the other two.
    for (SessionPeer* p : all) {
        std::vector<Object*> players = p->players();
        ASSERT_EQ(players.size(), 3u);
        int mine = 0;
        for (Object* o : players) mine += o->getComponent<NetView>()->isMine() ? 1 : 0;
        EXPECT_EQ(mine, 1);
        bool atAPoint = false;
        // The first entry is taken to be the game's own player, which the comparison with
        // localPlayer below confirms.
        for (int i = 0; i < 3; ++i)
            atAPoint |= glm::distance(players[0]->transform().position(), test::spawnPointPosition(i)) < 1e-4f;
        EXPECT_TRUE(atAPoint);
        EXPECT_EQ(p->spawn()->localPlayer().get(), players[0]);
    }
    std::set<int32_t> signatures = {a->spawn()->signature, b->spawn()->signature, c->spawn()->signature};
    EXPECT_EQ(signatures.size(), 3u) << "one device, three games, three signatures";

    // The third player leaves: the two who stay lower a goal of 40 to 30; its player goes.
    for (SessionPeer* p : all) ZSpawner::shared(p->engine).zombiesGoal = 40;
    ASSERT_TRUE(clients[2]->leaveRoom());
    ASSERT_TRUE(test::runUntil(all, [&] {
        return ZSpawner::shared(a->engine).zombiesGoal == 30 && ZSpawner::shared(b->engine).zombiesGoal == 30 &&
               a->players().size() == 2 && b->players().size() == 2;
    }));
    // The game that left does not count itself as a departed remote player, so its own goal stays
    // at 40.
    EXPECT_EQ(ZSpawner::shared(c->engine).zombiesGoal, 40);
    EXPECT_EQ(log.count("Remote player disconnected"), 2);
}

// The three launches use the same options and differ only in what they find: no such room, an open
// room, and a closed one. They end as master, as second player and offline.
TEST_F(RoomSession, DirectLaunchCreatesOrJoinsAndTheMasterHidesTheRoomAfterAMinute) {
    LogCapture log;
    auto a = game(), b = game();
    // The session is installed before the level loads, because the level's start is what relies on
    // it.
    installSession(a->engine, directLaunch("Tname"));
    ASSERT_TRUE(a->engine.scenes().load("test_level"));
    RoomClient* ca = a->engine.service<RoomClient>();
    // A local player exists only after connecting, creating the room and being handed a point, so
    // this one condition waits for the whole chain.
    ASSERT_TRUE(test::runUntil({a.get()}, [&] { return a->localPlayer() != nullptr; }));
    EXPECT_TRUE(ca->isMasterClient());
    EXPECT_EQ(ca->currentRoom()->name, "Tname");
    auto* manager = a->engine.findObjectOfType<LevelManager>();
    ASSERT_TRUE(manager);
    EXPECT_TRUE(manager->zones[1].get()->activeSelf()) << "--sector 1 reached the level";
    EXPECT_FALSE(manager->zones[0].get()->activeSelf());

    // The second game finds the name taken and joins.
    installSession(b->engine, directLaunch("Tname"));
    ASSERT_TRUE(b->engine.scenes().load("test_level"));
    RoomClient* cb = b->engine.service<RoomClient>();
    ASSERT_TRUE(test::runUntil({a.get(), b.get()}, [&] {
        return b->players().size() == 2 && a->players().size() == 2;
    }));
    EXPECT_FALSE(cb->isMasterClient());
    EXPECT_EQ(cb->currentRoom()->name, "Tname");
    EXPECT_TRUE(log.contains("Room Tname not created"));
    EXPECT_EQ(log.count("RPC_SpawnCommand: Local Player Joined, mode: online"), 2);
    EXPECT_EQ(log.count("Remote player connected"), 1) << "the master saw the second player come";

    // A minute of game time later the master closes and hides the room: a third game cannot
    // join, says so, and plays offline.
    const double joined = a->engine.time().time();
    // The count starts after the first game has already been in the room for a while, so 61 s from
    // here is surely past its minute. Both games are stepped in turn to keep their clocks together
    // and both connections served.
    while (a->engine.time().time() - joined < 61) {
        a->engine.runFrame(0.25f);
        b->engine.runFrame(0.25f);
    }
    // Read from the second game, which shows that the change reached the other peers and not just
    // the master's own copy.
    ASSERT_TRUE(test::runUntil({a.get(), b.get()}, [&] { return !cb->currentRoom()->open && !cb->currentRoom()->visible; }));
    EXPECT_TRUE(cb->currentRoom() && !ca->currentRoom()->open);

    auto late = game();
    installSession(late->engine, directLaunch("Tname"));
    ASSERT_TRUE(late->engine.scenes().load("test_level"));
    // The late game gets its player by the offline path, so the wait ends although it never joins.
    ASSERT_TRUE(test::runUntil({a.get(), b.get(), late.get()}, [&] { return late->localPlayer() != nullptr; }));
    RoomClient* cl = late->engine.service<RoomClient>();
    EXPECT_TRUE(cl->offlineMode());
    EXPECT_EQ(cl->currentRoom()->name, "localRoom");
    EXPECT_TRUE(log.contains("Cannot join room Tname"));
    EXPECT_TRUE(log.contains("playing offline"));
    // The first game is stepped during that wait too, so a third player in its room would have
    // been noticed.
    EXPECT_EQ(a->players().size(), 2u) << "the offline game never reached the room";
}

TEST_F(RoomSession, AnUnreachableRoomServiceIsAnErrorAndTheGamePlaysOffline) {
    // Taken while the server still runs; after the stop the number is used to aim at a port where
    // it no longer answers.
    const uint16_t port = server.port();
    ASSERT_EQ(server.stop(), 0);
    LogCapture log;
    auto g = game();
    AppOptions options = directLaunch("Nowhere");
    options.rooms = "127.0.0.1:" + std::to_string(port);
    installSession(g->engine, options);
    // The system can be found only once the session is installed, and the shorter limit has to be
    // in place before the level load.
    g->engine.findSystem<DirectLaunch>()->setConnectTimeout(1.f);
    ASSERT_TRUE(g->engine.scenes().load("test_level"));
    ASSERT_TRUE(test::runUntil({g.get()}, [&] { return g->localPlayer() != nullptr; }, 30));
    EXPECT_TRUE(log.contains("playing offline"));
    // The fallback goes through the same local room creation as a game that was offline from the
    // start, so the same message is expected.
    EXPECT_TRUE(log.contains("Offline Mode, Create room..."));
    EXPECT_EQ(log.count("RPC_SpawnCommand: Local Player Joined, mode: offline"), 1);
}

// No server is needed: the first three cases fail on their options, and the last has usable ones
// but the offline flag overrides them.
TEST(RoomSessionOptions, BadOrMissingRoomOptionsPlayOffline) {
    struct Case {
        const char* rooms;
        const char* room;
        bool offlineFlag;
        const char* says;
    };
    // The first address has no port, and the second has one above 65535, the largest a port can
    // be; both get the same message.
    for (const Case& c : {Case{"localhost", "R", false, "--rooms wants HOST:PORT"},
                          Case{"127.0.0.1:99999", "R", false, "--rooms wants HOST:PORT"},
                          Case{"", "R", false, "needs --rooms"},
                          Case{"127.0.0.1:5055", "R", true, ""}}) {
        SCOPED_TRACE(c.rooms);
        TempDir device;
        SessionPeer g(device.path());
        g.registerTestLevel();
        LogCapture log;
        AppOptions o;
        o.rooms = c.rooms;
        o.room = c.room;
        o.offline = c.offlineFlag;
        installSession(g.engine, o);
        ASSERT_TRUE(g.engine.scenes().load("test_level"));
        // A few frames suffice because nothing here waits for a connection.
        g.engine.runFrames(3);
        if (*c.says) {
            EXPECT_TRUE(log.contains(c.says));
        }
        EXPECT_TRUE(g.engine.service<RoomClient>()->offlineMode());
        EXPECT_NE(g.localPlayer(), nullptr);
    }
}

}  // namespace
}  // namespace zs
