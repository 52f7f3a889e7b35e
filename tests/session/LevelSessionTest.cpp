// The level session on one game in the local room: preparing the sector, the offline spawn
// exchange, the spawn signature, the goal when a player leaves, hiding the room and the exit.
#include "content/MainMenuScene.h"
#include "data/PrefKeys.h"
#include "engine/core/Log.h"
#include "engine/prefs/PrefStore.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/Object.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"
#include "engine/services/DeviceIdentity.h"
#include "menu/MainMenu.h"
#include "net/NetView.h"
#include "net/RoomClient.h"
#include "player/PlayerMovement.h"
#include "session/LevelManager.h"
#include "session/PlayerSpawn.h"
#include "session/SessionModule.h"
#include "tests/session/support/SessionPeer.h"
#include "weapons/LighterEnable.h"
#include "zombies/ZSpawner.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>

namespace zs {
namespace {

using test::SessionPeer;
using test::TempDir;

/// One offline game with the test level and the menu scene; the level is loaded by the test.
struct OfflineGame {
    // Declared before peer because members are built in order and destroyed in reverse: the folder
    // exists when peer takes its path and is still there while peer shuts down.
    TempDir data;
    SessionPeer peer{data.path()};
    // Installing the client needs a constructed engine, so this member has to stay below peer.
    RoomClient& client = RoomClient::install(peer.engine);

    // Types and scenes are registered before anything can load them, and offline mode is on before
    // the level starts. The level itself stays unloaded so that a test can write preferences
    // first.
    OfflineGame() {
        registerSessionTypes();
        peer.registerTestLevel();
        MainMenuScene::registerScene(peer.engine);
        client.setOfflineMode(true);
    }
    // A failed ASSERT returns from this helper only, not from the test that called it, so the
    // tests go on to check the objects they need.
    void loadLevel() { ASSERT_TRUE(peer.engine.scenes().load("test_level")); }
};

// An empty locationNum means the preference is never written, which is a different case from 0: 0
// picks the first zone, a missing value picks none.
struct ZoneCase {
    std::optional<int32_t> locationNum;
    int activeZone;  // -1: none
};

// Each case builds its own game in its own folder, so no preference leaks into the next. A missing
// number, -1 and 7 (the level has zones 0 to 2) must all leave every zone off instead of falling
// back to a neighbour.
TEST(LevelManager, SwitchesOnOnlyTheChosenSectorsZone) {
    for (const ZoneCase& c : {ZoneCase{std::nullopt, -1}, ZoneCase{0, 0}, ZoneCase{2, 2}, ZoneCase{-1, -1},
                              ZoneCase{7, -1}}) {
        SCOPED_TRACE(c.locationNum ? std::to_string(*c.locationNum) : "missing");
        OfflineGame game;
        // Written before the load, since the zones are checked right after it with no frame in
        // between.
        if (c.locationNum) keys::locationNum.write(game.peer.prefs, *c.locationNum);
        game.loadLevel();
        auto* manager = game.peer.engine.findObjectOfType<LevelManager>();
        ASSERT_TRUE(manager);
        for (int i = 0; i < 3; ++i) {
            Object* zone = manager->zones[i].get();
            ASSERT_TRUE(zone);
            // With activeZone at -1 no index matches, so this same line demands that all three
            // zones are off.
            EXPECT_EQ(zone->activeSelf(), i == c.activeZone) << "zone " << i;
        }
    }
}

// The cases pair both night values with shadow settings on and off: 1 and 2 both give Hard, 0 and
// a missing setting both give None, whatever the night flag says.
TEST(LevelManager, NightFlagAndSunShadowsFollowTheLevelAndTheSettings) {
    struct Case {
        bool isNight;
        std::optional<int32_t> rtShadows;
        LightShadows expected;
    };
    for (const Case& c : {Case{true, 1, LightShadows::Hard}, Case{false, std::nullopt, LightShadows::None},
                          Case{true, 0, LightShadows::None}, Case{false, 2, LightShadows::Hard}}) {
        OfflineGame game;
        if (c.rtShadows) keys::RTShadows.write(game.peer.prefs, *c.rtShadows);
        game.peer.engine.scenes().registerScene("night_level", [night = c.isNight](Scene& s) {
            Object& sun = s.createObject("Sun");
            // Soft is not an expected result of any case, so a light the manager never touched
            // fails the test.
            sun.addComponent<Light>().setShadows(LightShadows::Soft);
            auto& manager = s.createObject("Level").addComponent<LevelManager>();
            // Both fields are filled after addComponent has returned, so the test relies on the
            // manager reading them later than its own creation.
            manager.isNight = night;
            manager.theSun = sun.handle();
        });
        // Starts as the opposite of the expected value; otherwise a load that left the flag alone
        // would pass.
        LighterEnable::shared(game.peer.engine).isEnabled = !c.isNight;
        ASSERT_TRUE(game.peer.engine.scenes().load("night_level"));
        EXPECT_EQ(LighterEnable::shared(game.peer.engine).isEnabled, c.isNight);
        EXPECT_EQ(game.peer.engine.find("Sun")->getComponent<Light>()->shadows(), c.expected);
    }
}

// Offline, one game is both the requester and the master: the request, the choice of a point and
// the spawn command all run through the same PlayerSpawn and end up in one log, which the test
// reads back.
TEST(PlayerSpawnOffline, MakesTheLocalRoomAndSpawnsAtAPointTheMasterHandsOut) {
    // Capturing begins before the game exists, so the counts below cover its whole life.
    LogCapture log;
    OfflineGame game;
    game.loadLevel();
    PlayerSpawn* spawn = game.peer.spawn();
    ASSERT_TRUE(spawn);

    // Spawn points: the children in order, hidden.
    ASSERT_EQ(spawn->spawnersList.size(), 3u);
    // Looked at before the first frame runs, so the list has to be complete as soon as the level
    // is loaded.
    for (int i = 0; i < 3; ++i) {
        Object* point = spawn->spawnersList[i].get();
        ASSERT_TRUE(point);
        EXPECT_EQ(point->name(), "SpawnPoint" + std::to_string(i));
        EXPECT_FALSE(point->getComponent<MeshRenderer>()->enabled());
    }

    game.peer.engine.runFrames(3);
    EXPECT_TRUE(log.contains("Offline Mode, Create room..."));
    ASSERT_TRUE(game.client.inRoom());
    EXPECT_EQ(game.client.currentRoom()->name, "localRoom");
    EXPECT_TRUE(game.client.isMasterClient());

    std::vector<Object*> players = game.peer.players();
    ASSERT_EQ(players.size(), 1u);
    Object* player = players[0];
    EXPECT_TRUE(player->activeSelf());
    EXPECT_EQ(spawn->localPlayer().get(), player);
    EXPECT_EQ(player->getComponent<PlayerMovement>()->lookForwardVector, test::kTestForward);

    // The logged index names the point the player stands on.
    int index = -1;
    // The test does not assume which point is chosen. It recovers the index from the log, and the
    // count check below makes sure there was just one answer, so the player can be compared with
    // that point alone.
    for (int i = 0; i < 3; ++i)
        if (log.contains("RPC_RequestSpawn: " + std::to_string(i))) index = i;
    ASSERT_GE(index, 0);
    EXPECT_EQ(log.count("RPC_RequestSpawn: "), 1);
    EXPECT_LT(glm::distance(player->transform().position(), test::spawnPointPosition(index)), 1e-4f);
    // A quaternion and its negative are the same rotation, hence the absolute value. A dot product
    // above 0.9999 allows a difference of about 1.6 degrees.
    EXPECT_GT(std::abs(glm::dot(player->transform().rotation(), test::spawnPointRotation(index))), 0.9999f);
    EXPECT_EQ(log.count("Spawn command, but not my signature"), 0);
    const std::vector<std::string> lines = log.lines();
    // The whole line is fetched, not just searched for, so that the mode can be checked as its
    // very last word.
    auto joined = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
        return l.find("RPC_SpawnCommand: Local Player Joined, mode: ") != std::string::npos;
    });
    ASSERT_NE(joined, lines.end());
    EXPECT_TRUE(joined->ends_with("offline")) << *joined;
}

// The minute is counted in game time, so stepping frames of a quarter second covers it without a
// real wait.
TEST(PlayerSpawnOffline, TheMasterHidesTheRoomAMinuteAfterJoining) {
    OfflineGame game;
    game.loadLevel();
    game.peer.engine.runFrames(3);
    ASSERT_TRUE(game.client.inRoom());
    // 59 s of game time: still open; past 60 s closed and hidden.
    game.peer.engine.runFrames(59 * 4, 0.25f);
    EXPECT_TRUE(game.client.currentRoom()->open);
    EXPECT_TRUE(game.client.currentRoom()->visible);
    // Eight steps add 2 s to the 59 s already run, landing at 61 s, a second past the limit.
    game.peer.engine.runFrames(8, 0.25f);
    EXPECT_FALSE(game.client.currentRoom()->open);
    EXPECT_FALSE(game.client.currentRoom()->visible);

    // With the room gone the hiding has nothing to do and says nothing.
    ASSERT_TRUE(game.client.leaveRoom());
    // Capturing starts only after leaving, so messages from the departure itself cannot spoil the
    // check for silence.
    LogCapture log;
    game.peer.spawn()->MakeHiddenRoom();
    EXPECT_TRUE(log.lines().empty());
}

// The two refusals log different messages: a well-formed command with a foreign signature is
// ordinary traffic in a shared room, while a malformed one is reported as such. Neither may add a
// player.
TEST(PlayerSpawnOffline, CommandsForAnotherDeviceOrMalformedAreIgnored) {
    LogCapture log;
    OfflineGame game;
    game.loadLevel();
    game.peer.engine.runFrames(3);
    ASSERT_EQ(game.peer.players().size(), 1u);
    PlayerSpawn* spawn = game.peer.spawn();

    spawn->RPC_SpawnCommand({Vec3(1, 2, 3), kQuatIdentity, spawn->signature + 1});
    EXPECT_EQ(log.count("Spawn command, but not my signature"), 1);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const int32_t sig = spawn->signature;
    // In order: empty, signature missing, signature of the wrong type, position and rotation
    // swapped, a position that is not a number, a rotation of zero length, one value too many.
    // Where a usable signature is present it is the right one, so only the shape can be the cause
    // of refusal.
    const std::vector<ValueList> bad = {ValueList{},
                                        ValueList{Vec3(1, 2, 3), kQuatIdentity},
                                        ValueList{Vec3(1, 2, 3), kQuatIdentity, 1.5f},
                                        ValueList{kQuatIdentity, Vec3(1, 2, 3), sig},
                                        ValueList{Vec3(nan, 0, 0), kQuatIdentity, sig},
                                        ValueList{Vec3(1, 2, 3), Quat(0, 0, 0, 0), sig},
                                        ValueList{Vec3(1, 2, 3), kQuatIdentity, sig, 4}};
    for (const ValueList& b : bad) spawn->RPC_SpawnCommand(b);
    EXPECT_EQ(log.count("Spawn command with a malformed point"), static_cast<int>(bad.size()));
    // A rotation off unit length is taken as its direction.
    auto read = PlayerSpawn::readSpawnCommand({Vec3(1, 2, 3), Quat(2, 0, 0, 0), sig});
    ASSERT_TRUE(read);
    EXPECT_FLOAT_EQ(read->rotation.w, 1.f);
    // Gives a wrongly accepted command the frames to show its player before the count is taken
    // again.
    game.peer.engine.runFrames(2);
    EXPECT_EQ(game.peer.players().size(), 1u);
}

TEST(PlayerSpawnOffline, MessageListsNestNoDeeperThanTheWireCarries) {
    OfflineGame game;
    game.loadLevel();
    game.peer.engine.runFrames(3);
    NetView* view = game.peer.spawn()->getComponent<NetView>();
    ASSERT_TRUE(view);
    LogCapture log;
    // Nobody else is in the local room to receive this, so the returned value is what tells
    // accepted arguments from refused ones.
    EXPECT_TRUE(view->rpc("RPC_RequestSpawn", RpcTarget::Others, {ValueList{ValueList{1, 2.5f}, "a"}}));
    // Value() keeps each level: a braced list of one list would be that list itself.
    const Value deep(ValueList{Value(ValueList{Value(ValueList{1})})});
    EXPECT_FALSE(view->rpc("RPC_RequestSpawn", RpcTarget::Others, {deep}));
    EXPECT_TRUE(log.contains("lists nested deeper than a message carries"));
}

// Both games read one data folder and so share a device id. A signature made from the id alone
// would let each game take the other's spawn commands for its own.
TEST(PlayerSpawnSignature, StableInOneGameAndDifferentBetweenGamesOfOneDevice) {
    TempDir shared;
    SessionPeer a(shared.path()), b(shared.path());
    ASSERT_TRUE(a.engine.service<DeviceIdentity>() && b.engine.service<DeviceIdentity>());
    // Without equal ids the later inequality would prove nothing about games on one device.
    ASSERT_EQ(a.engine.service<DeviceIdentity>()->id(), b.engine.service<DeviceIdentity>()->id());
    for (SessionPeer* p : {&a, &b}) {
        RoomClient::install(p->engine).setOfflineMode(true);
        p->registerTestLevel();
    }
    ASSERT_TRUE(a.engine.scenes().load("test_level"));
    ASSERT_TRUE(b.engine.scenes().load("test_level"));
    const int32_t first = a.spawn()->signature;
    EXPECT_NE(first, b.spawn()->signature) << "two games sharing one device identity";
    // A second level in the same game keeps the signature.
    ASSERT_TRUE(a.engine.scenes().load("test_level"));
    // The spawn object is looked up again, as the first one belonged to the scene that was
    // replaced.
    EXPECT_EQ(a.spawn()->signature, first);

    // The hash itself: deterministic, and both inputs matter.
    EXPECT_EQ(PlayerSpawn::makeSignature("0123abcd", 7), PlayerSpawn::makeSignature("0123abcd", 7));
    // One input changes at a time, so ignoring either of them would make one of these two pairs
    // equal.
    EXPECT_NE(PlayerSpawn::makeSignature("0123abcd", 7), PlayerSpawn::makeSignature("0123abcd", 8));
    EXPECT_NE(PlayerSpawn::makeSignature("0123abcd", 7), PlayerSpawn::makeSignature("0123abce", 7));
}

// With no stored value the goal drops by 10, so 40 becomes 30; a stored 15 gives 25. The last case
// goes from 5 to -5: the result is not held at zero.
TEST(PlayerSpawnGoal, ARemotePlayerLeavingLowersTheGoalByTheLocationFrags) {
    struct Case {
        std::optional<int32_t> fragsMax;
        int goal;
        int expected;
    };
    for (const Case& c : {Case{std::nullopt, 40, 30}, Case{15, 40, 25}, Case{std::nullopt, 5, -5}}) {
        OfflineGame game;
        if (c.fragsMax) keys::locationFragsMax.write(game.peer.prefs, *c.fragsMax);
        game.loadLevel();
        // Set after the load, so nothing the level does while starting can overwrite it.
        ZSpawner::shared(game.peer.engine).zombiesGoal = c.goal;
        LogCapture log;
        // The callback is called directly, so no second game or server is needed.
        game.peer.spawn()->onPlayerLeft(NetPlayer{2, "b", false, false});
        EXPECT_EQ(ZSpawner::shared(game.peer.engine).zombiesGoal, c.expected);
        EXPECT_TRUE(log.contains("Remote player disconnected"));
    }
}

TEST(PlayerSpawnExit, StoresTheResultAndLoadsTheMenuThreeSecondsLater) {
    OfflineGame game;
    // An old result of 7 makes the later 0 provably a fresh write, not a default.
    keys::currentLocationResult.write(game.peer.prefs, 7);
    game.loadLevel();
    game.peer.engine.runFrames(3);
    ASSERT_TRUE(game.client.inRoom());
    // At this scale the 400 short frames below would add only 0.2 s of game time, so the menu load
    // is reached only if leaving puts the scale back to 1.
    game.peer.engine.time().setTimeScale(0.05f);  // the HUD may have slowed time

    LogCapture log;
    const double start = game.peer.engine.time().time();
    game.peer.spawn()->ExitToMainMenu(0);
    EXPECT_TRUE(log.contains("ExitToMainMenu"));
    EXPECT_FLOAT_EQ(game.peer.engine.time().timeScale(), 1.f);
    // Saved: a fresh store reading the same file sees it.
    PrefStore reread(game.peer.prefs.file());
    EXPECT_TRUE(reread.hasKey("currentLocationResult"));
    EXPECT_EQ(keys::currentLocationResult.read(reread), 0);

    // A second press while leaving changes nothing.
    game.peer.spawn()->ExitToMainMenu(5);
    // The first result has to stand; a 5 here would mean the second press was taken.
    EXPECT_EQ(keys::currentLocationResult.read(game.peer.prefs), 0);

    std::optional<double> loadStarted;
    // 400 frames of 0.01 s cover 4 s at normal speed, a second more than the delay. The bound ends
    // the loop if the load never starts.
    for (int i = 0; i < 400 && !loadStarted; ++i) {
        game.peer.engine.runFrame(0.01f);
        if (game.peer.engine.scenes().isLoading()) loadStarted = game.peer.engine.time().time() - start;
    }
    ASSERT_TRUE(loadStarted);
    // The tolerance is five frames of 0.01 s. What is measured is the start of the load, not its
    // end.
    EXPECT_NEAR(*loadStarted, 3.0, 0.05);
    EXPECT_FALSE(game.client.inRoom()) << "the room is left with the menu's load";

    // The load spans frames, so the active scene is checked only once it has finished.
    ASSERT_TRUE(test::runUntil({&game.peer}, [&] { return !game.peer.engine.scenes().isLoading(); }));
    ASSERT_TRUE(game.peer.engine.scenes().activeScene());
    EXPECT_EQ(game.peer.engine.scenes().activeScene()->name(), "mainmenu_mob");
    EXPECT_TRUE(game.peer.engine.findObjectOfType<MainMenu>());
}

}  // namespace
}  // namespace zs
