/*
 * Drives the room client through a small state machine, from Connecting through Creating, and
 * Joining if creation fails, to InRoom. Each client callback first checks state_ and ignores
 * answers that the current step did not ask for. Failures before the room is reached end in
 * goOffline(), which switches to offline mode. A level asked for while there is no room waits in
 * pendingLevel_ until onJoinedRoom() or goOffline() loads it.
 */
#include "session/DirectLaunch.h"

#include "engine/core/Log.h"
#include "engine/scene/Engine.h"
#include "net/RoomClient.h"
#include "session/PlayerSpawn.h"

#include <chrono>

namespace zs {

// Only registers for the callbacks; nothing connects until begin() or playLevel() is called.
DirectLaunch::DirectLaunch(Engine& engine, RoomClient& client, Settings settings)
    : EngineSystem(engine), client_(client), settings_(std::move(settings)) {
    client_.addListener(this);
}

// Systems go before services, so the room client is still there.
DirectLaunch::~DirectLaunch() { client_.removeListener(this); }

// state_ and the start time are set before the connect call, because onConnectedToMaster() and the
// timeout in beginFrame() act only on Connecting.
void DirectLaunch::begin() {
    if (settings_.roomName.empty()) {
        state_ = State::Offline;
        client_.setOfflineMode(true);
        return;
    }
    state_ = State::Connecting;
    connectStarted_ = std::chrono::steady_clock::now();
    logInfo("Connecting to the room service at ", client_.settings().host, ":", client_.settings().port, " for room ",
            settings_.roomName);
    if (!client_.connectUsingSettings()) goOffline("Cannot start a connection to the room service");
}

// Only the Connecting step is timed, from connectStarted_, which each new attempt sets again.
void DirectLaunch::beginFrame() {
    // Wall-clock time: the service's answer does not come faster when frames run ahead.
    if (state_ == State::Connecting && std::chrono::duration<double>(std::chrono::steady_clock::now() - connectStarted_).count() >
                                           settings_.connectTimeout)
        goOffline("The room service at " + client_.settings().host + ":" + std::to_string(client_.settings().port) +
                  " did not answer");
}

void DirectLaunch::onConnectedToMaster() {
    if (state_ != State::Connecting || client_.offlineMode()) return;
    createRoom();
}

// Used for the first launch and for a replay over a connection that is still up. The lobby keys
// must match names in customRoomProperties; "rate" is left out of them, so it is a room property
// but not a lobby one.
void DirectLaunch::createRoom() {
    state_ = State::Creating;
    RoomOptions options;
    options.maxPlayers = 4;
    options.customRoomProperties = {{"rate", 10},
                                    {"mapName", settings_.mapName},
                                    {"sectorID", settings_.sector},
                                    {"playerName", client_.settings().playerName + "'s room"}};
    options.customRoomPropertiesForLobby = {"mapName", "sectorID", "playerName"};
    if (!client_.createRoom(settings_.roomName, options)) goOffline("Cannot ask for room " + settings_.roomName);
}

// Whatever the reason, the next step is a join; the game goes offline only if that fails too.
void DirectLaunch::onCreateRoomFailed(const std::string& reason) {
    if (state_ != State::Creating) return;
    // Most often the name is taken: someone made the room first, so join it.
    logInfo("Room ", settings_.roomName, " not created (", reason, "); joining it");
    state_ = State::Joining;
    if (!client_.joinRoom(settings_.roomName)) goOffline("Cannot ask to join room " + settings_.roomName);
}

void DirectLaunch::onJoinRoomFailed(const std::string& reason) {
    if (state_ != State::Joining) return;
    goOffline("Cannot join room " + settings_.roomName + ": " + reason);
}

void DirectLaunch::onJoinedRoom() {
    if (state_ != State::Creating && state_ != State::Joining) return;
    state_ = State::InRoom;
    logInfo("In room ", settings_.roomName, " as player ", client_.localActor(),
            client_.isMasterClient() ? " (master)" : "");
    // The level is moved out and the optional cleared before loading, so a later join cannot load
    // it a second time.
    if (pendingLevel_) {
        std::string level = std::move(*pendingLevel_);
        pendingLevel_.reset();
        if (!client_.loadLevel(level)) logError("No level scene ", level);
    }
}

// Losing the room during play only marks the state; the running level is left alone, and the next
// playLevel() takes its offline branch.
void DirectLaunch::onDisconnected(const std::string& reason) {
    if (state_ == State::Offline) return;
    if (state_ != State::InRoom) {
        goOffline("The room service connection failed: " + reason);
        return;
    }
    logError("Lost the room service: ", reason);
    state_ = State::Offline;
}

// state_ becomes Offline before the client is switched, so a disconnect callback raised by the
// switch returns at once instead of coming back in here.
void DirectLaunch::goOffline(const std::string& why) {
    logError(why, "; playing offline");
    state_ = State::Offline;
    client_.setOfflineMode(true);
    // A level that is already running made no room at its start (it was online then).
    for (PlayerSpawn* spawn : engine().findObjectsOfType<PlayerSpawn>()) spawn->ensureLocalRoom();
    if (pendingLevel_) {
        std::string level = std::move(*pendingLevel_);
        pendingLevel_.reset();
        client_.loadLevel(level);
    }
}

// An offline state is final here: the level loads locally without a new connection attempt. The
// setOfflineMode() call matters after a lost room, where onDisconnected() changed only state_.
void DirectLaunch::playLevel(std::string_view level) {
    if (state_ == State::Offline || client_.offlineMode()) {
        client_.setOfflineMode(true);
        if (!client_.loadLevel(level)) logError("No level scene ", level);
        return;
    }
    if (client_.inRoom()) {
        if (!client_.loadLevel(level)) logError("No level scene ", level);
        return;
    }
    // Left the room at the level's end: make or join it again, then load.
    pendingLevel_ = std::string(level);
    // pendingLevel_ is already set at this point, so if either request fails at once, goOffline()
    // still loads the level.
    if (client_.connected()) {
        createRoom();
    } else {
        state_ = State::Connecting;
        connectStarted_ = std::chrono::steady_clock::now();
        if (!client_.connectUsingSettings()) goOffline("Cannot start a connection to the room service");
    }
}

void DirectLaunch::launch(Engine& engine, std::string_view level) {
    if (auto* direct = engine.findSystem<DirectLaunch>()) {
        direct->playLevel(level);
        return;
    }
    if (auto* rc = engine.service<RoomClient>()) {
        // A client that is connected online stays online; otherwise it is put in offline mode
        // before the load.
        if (!rc->connected() || rc->offlineMode()) rc->setOfflineMode(true);
        if (!rc->loadLevel(level)) logError("No level scene ", level);
        return;
    }
    engine.scenes().loadAsync(level);
}

}  // namespace zs
