/*
 * Sets up game engines for session tests and finds the players inside them. A peer is built with
 * its preferences and identity services in place; a test then registers the small level on it, or
 * takes a full game whose session is installed and whose map has been loaded. The player queries
 * build on players(), which sorts by NetView ownership, and replicaOf matches a survivor across
 * two engines by view id. runFor steps several peers in turn on the calling thread.
 */
#include "tests/session/support/SessionPeer.h"

#include "content/ContentModule.h"
#include "engine/app/AppOptions.h"
#include "engine/audio/AudioSystem.h"
#include "engine/prefs/PrefStore.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/Object.h"
#include "engine/scene/Scene.h"
#include "engine/services/DeviceIdentity.h"
#include "hud/HUDProcessing.h"
#include "net/NetView.h"
#include "net/RoomClient.h"
#include "player/PlayerMovement.h"
#include "session/LevelManager.h"
#include "session/PlayerSpawn.h"
#include "session/SessionModule.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <unistd.h>

namespace zs::test {

// Indices 0 to 2 give distinct positions and yaws, so a player's pose tells which point it took:
// index 2 is (20, 0, 5) turned 180 degrees about y.
Vec3 spawnPointPosition(int index) { return Vec3(10.f * index, 0.f, 5.f); }
Quat spawnPointRotation(int index) { return Euler(0.f, 90.f * index, 0.f); }

namespace {

PrefStore& makePrefs(Engine& engine, const TempDir& dir) {
    return engine.setService(std::make_unique<PrefStore>(dir.path() / PrefStore::kFileName));
}

void useIdentity(Engine& engine, const std::filesystem::path& dir) {
    // When no identity can be loaded or created, the engine simply goes without this service and
    // construction still succeeds.
    if (auto identity = DeviceIdentity::loadOrCreate(dir.string()))
        engine.setService(std::make_unique<DeviceIdentity>(std::move(*identity)));
}

}  // namespace

// The initializer uses engine and prefsDir, so both must stay declared before prefs in the class.
// That order also destroys the engine before its preference folder is removed.
SessionPeer::SessionPeer(const std::filesystem::path& identityDir) : prefs(makePrefs(engine, prefsDir)) {
    useIdentity(engine, identityDir);
}

SessionPeer::SessionPeer() : dataDir(std::make_unique<TempDir>()), prefs(makePrefs(engine, prefsDir)) {
    useIdentity(engine, dataDir->path());
}

SessionPeer::~SessionPeer() = default;

void SessionPeer::registerTestLevel(bool withTemplate) {
    engine.scenes().registerScene("test_level", [](Scene& s) {
        Object& level = s.createObject("Level");
        auto& manager = level.addComponent<LevelManager>();
        for (int i = 0; i < 3; ++i)
            manager.zones.push_back(s.createObject("Zone" + std::to_string(i), &level.transform()).handle());
        Object& sun = s.createObject("Sun");
        sun.addComponent<Light>();
        manager.theSun = sun.handle();

        Object& session = s.createObject("Session");
        // The id is fixed, so the session object has the same view id in every peer that builds
        // this level.
        session.addComponent<NetView>().viewId = 1;
        session.addComponent<PlayerSpawn>().fwdVector = kTestForward;
        for (int i = 0; i < 3; ++i) {
            Object& point = s.createObject("SpawnPoint" + std::to_string(i), &session.transform());
            point.transform().setPosition(spawnPointPosition(i));
            point.transform().setRotation(spawnPointRotation(i));
            point.addComponent<MeshRenderer>();
        }
    });
    if (!withTemplate) return;
    engine.templates().add(PlayerSpawn::kPlayerTemplate, [](Scene& s) -> Object& {
        Object& o = s.createObject("TestSurvivor");
        // players() looks for PlayerMovement and skips objects without a NetView, so a template
        // needs both components to be counted as a player.
        o.addComponent<NetView>();
        // Only a holder for the look direction here: the controller itself stays off.
        o.addComponent<PlayerMovement>().setEnabled(false);
        return o;
    });
}

std::unique_ptr<SessionPeer> launchFullGame(uint16_t port, const std::string& room,
                                            const std::function<void(SessionPeer&)>& prepare) {
    auto p = std::make_unique<SessionPeer>();
    AudioSystem::install(p->engine, true);
    registerContent(p->engine);
    // Runs after the content is registered but before installSession, so whatever it presets is
    // already there when the session is installed.
    if (prepare) prepare(*p);
    AppOptions o;
    o.headless = true;
    o.rooms = "127.0.0.1:" + std::to_string(port);
    o.room = room;
    o.scene = "map_template";
    o.sector = 0;
    o.dataDir = p->dataDir->path().string();
    installSession(p->engine, o);
    // A failed load marks the test as failed but does not stop it; the caller still receives the
    // peer.
    EXPECT_TRUE(p->engine.scenes().load("map_template"));
    return p;
}

Object* replicaOf(const SessionPeer& peer, const SessionPeer& owner) {
    Object* mine = owner.localPlayer();
    if (!mine) return nullptr;
    // The owner's view id is looked up in the other peer's client, so that peer needs a RoomClient
    // service. The NetView on mine cannot be null, because players() drops objects without one.
    NetView* view = peer.engine.service<RoomClient>()->findView(mine->getComponent<NetView>()->id());
    return view ? &view->object() : nullptr;
}

void holdLevelEnd(SessionPeer& peer) {
    Object* mine = peer.localPlayer();
    HUDProcessing* hud = mine ? mine->getComponentInChildren<HUDProcessing>(true) : nullptr;
    // A fatal assertion only leaves this function; the calling test carries on unless it checks
    // for the failure itself.
    ASSERT_TRUE(hud) << "no HUD on the local survivor";
    hud->finishOnce = false;
}

bool playersReady(const SessionPeer& peer, size_t count) {
    std::vector<Object*> all = peer.players();
    // The count must match exactly: three players fail a wait for two, even if all are ready.
    if (all.size() != count) return false;
    for (Object* o : all)
        if (!o->getComponent<PlayerMovement>()->isReady) return false;
    return true;
}

PlayerSpawn* SessionPeer::spawn() const { return engine.findObjectOfType<PlayerSpawn>(); }

std::vector<Object*> SessionPeer::players() const {
    std::vector<Object*> mine, others;
    for (PlayerMovement* m : engine.findObjectsOfType<PlayerMovement>(true)) {
        NetView* view = m->getComponent<NetView>();
        if (!view) continue;
        (view->isMine() ? mine : others).push_back(&m->object());
    }
    // Appending the others keeps the order in which each group was found.
    mine.insert(mine.end(), others.begin(), others.end());
    return mine;
}

Object* SessionPeer::localPlayer() const {
    for (Object* o : players())
        if (o->getComponent<NetView>()->isMine()) return o;
    return nullptr;
}

void runFor(std::initializer_list<SessionPeer*> peers, double seconds) {
    // The condition never holds, so the loop runs to its deadline and the false result is
    // expected. Each pass advances every peer by 1/60 s whatever the real time spent, so game time
    // can differ from `seconds`.
    runUntil(peers, [] { return false; }, seconds);
}

}  // namespace zs::test
