// Starting a level straight from the command line: with a room service address and a room name
// the game connects, creates that room (or joins it when the name is taken) while the level is
// already loaded, and the level's session then gets the joined-room callback and asks for its
// spawn. Anything that fails on the way (no answer, a refused join) is logged and the game goes
// on offline in the local room. The menu's replay comes back through here too.
#pragma once

#include "engine/scene/EngineSystem.h"
#include "net/RoomCallbacks.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zs {

class Engine;
class RoomClient;

class DirectLaunch : public EngineSystem, public RoomCallbacks {
public:
    struct Settings {
        /// Room to create or join ("" plays offline).
        std::string roomName;
        /// Written into the room's properties so room lists can show what is played.
        std::string mapName;
        int32_t sector = 0;
        /// Real seconds to wait for the room service before playing offline.
        float connectTimeout = 10.f;
    };

    enum class State { Offline, Connecting, Creating, Joining, InRoom };

    DirectLaunch(Engine& engine, RoomClient& client, Settings settings);
    ~DirectLaunch() override;

    /// Online: connects (the room follows). Offline: switches the room client to offline mode.
    void begin();
    /// Loads `level` again after the menu: back into the same room online, or the local room.
    void playLevel(std::string_view level);
    State state() const { return state_; }
    /// Real seconds to wait for the room service before playing offline.
    void setConnectTimeout(float seconds) { settings_.connectTimeout = seconds; }

    /// Loads `level` the way this engine launches levels: through its DirectLaunch when there
    /// is one, else through the room client in offline mode, else as a plain scene.
    static void launch(Engine& engine, std::string_view level);

    void beginFrame() override;
    void onConnectedToMaster() override;
    void onCreateRoomFailed(const std::string& reason) override;
    void onJoinRoomFailed(const std::string& reason) override;
    void onJoinedRoom() override;
    void onDisconnected(const std::string& reason) override;

private:
    void createRoom();
    void goOffline(const std::string& why);

    RoomClient& client_;
    Settings settings_;
    State state_ = State::Offline;
    std::chrono::steady_clock::time_point connectStarted_;
    /// Level to load once the room is joined again (the menu's replay).
    std::optional<std::string> pendingLevel_;
};

}  // namespace zs
