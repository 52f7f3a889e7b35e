// The game's side of the room service, one per Engine (engine.service<RoomClient>()): the
// connection with the game version, offline mode with a local room, lobby and room list,
// rooms and their flags and properties, networked creation and destruction, messages to the
// five targets, object streams and the level loader. Everything received is queued and handed
// to game code in beginFrame on the main thread, in the order the service sent it; offline,
// the local room feeds the same queue, so game code runs the same paths.
#pragma once

#include "engine/core/Value.h"
#include "engine/scene/SceneLoad.h"
#include "net/NetPlayer.h"
#include "net/RoomCallbacks.h"
#include "net/RoomConnection.h"
#include "net/protocol/Packet.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zs {

class Engine;
class Object;
class Scene;
class NetView;

/// Where and how a room client connects.
struct RoomClientSettings {
    std::string host = "127.0.0.1";
    uint16_t port = kDefaultRoomPort;
    std::string gameVersion = "1.5";  ///< only clients of one version meet
    std::string playerName = "Player";
    float sendRate = 20;              ///< object streams per second
};

/// Settings of a room this client creates.
struct RoomOptions {
    uint8_t maxPlayers = 4;
    bool isOpen = true;
    bool isVisible = true;
    NetProperties customRoomProperties;
    std::vector<std::string> customRoomPropertiesForLobby;  ///< listed in the lobby, in order
};

class RoomClient {
public:
    using Settings = RoomClientSettings;

    struct RoomState {
        std::string name;
        uint8_t maxPlayers = 0;
        bool open = true;
        bool visible = true;
        NetProperties props;
    };

    /// Sets the service and the frame system that pumps it on `engine`.
    static RoomClient& install(Engine& engine, Settings settings = {});
    RoomClient(Engine& engine, Settings settings);
    ~RoomClient();
    RoomClient(const RoomClient&) = delete;
    RoomClient& operator=(const RoomClient&) = delete;

    Settings& settings() { return settings_; }

    // ---- connection --------------------------------------------------------------------------
    /// Connects with the settings; onConnectedToMaster follows (or onDisconnected).
    bool connectUsingSettings();
    void disconnect();
    /// Connected to the service, or in offline mode.
    bool connected() const;
    bool offlineMode() const { return offline_; }
    /// Offline: no server; rooms are local, this device is their master and messages go to
    /// itself. Switching on reports onConnectedToMaster like a connection would.
    void setOfflineMode(bool offline);

    // ---- lobby and rooms ---------------------------------------------------------------------
    bool joinLobby();
    bool inLobby() const { return inLobby_; }
    const std::vector<RoomInfo>& roomList() const { return roomList_; }
    bool createRoom(const std::string& name, const RoomOptions& options = {});
    bool joinRoom(const std::string& name);
    bool joinRandomRoom();
    bool leaveRoom();
    bool inRoom() const { return room_.has_value(); }
    /// The current room, or nullptr.
    const RoomState* currentRoom() const { return room_ ? &*room_ : nullptr; }
    bool setRoomOpen(bool open);
    bool setRoomVisible(bool visible);
    /// Merges into the room's properties (a null value removes a key).
    bool setRoomProperties(const NetProperties& props);

    // ---- players -----------------------------------------------------------------------------
    int32_t localActor() const { return localActor_; }
    int32_t masterActor() const { return masterActor_; }
    bool isMasterClient() const { return inRoom() && localActor_ == masterActor_; }
    int playerCount() const { return static_cast<int>(players_.size()); }
    std::vector<NetPlayer> players() const;

    // ---- objects and messages ----------------------------------------------------------------
    /// Builds template `templateName` in the active scene, owned by this peer, and on every
    /// other peer of the room (later joiners too). nullptr when not in a room or the template
    /// is unknown.
    Object* instantiate(std::string_view templateName, const Vec3& position, const Quat& rotation,
                        uint8_t group = 0, NetArray data = {});
    /// Destroys a networked object here and on the other peers (owner or master only); other
    /// objects are simply destroyed.
    void destroy(Object& object);
    /// Usually called through NetView::rpc.
    bool rpc(NetView& view, std::string_view name, RpcTarget target, const std::vector<Value>& args);
    NetView* findView(int32_t id) const;
    /// The actor that sent the message being handled (0 outside a handler).
    int32_t rpcSender() const { return rpcSender_; }

    // ---- level loader ------------------------------------------------------------------------
    /// Loads `sceneName` asynchronously while holding received messages; they are delivered
    /// once the scene is active, and the scene's components get onJoinedRoom when this peer is
    /// in a room by then.
    std::shared_ptr<SceneLoad> loadLevel(std::string_view sceneName);
    bool isMessageQueueRunning() const { return queueRunning_; }
    /// False holds received messages (kept in order) until set true again.
    void setMessageQueueRunning(bool running) { queueRunning_ = running; }

    // ---- listeners ---------------------------------------------------------------------------
    /// Non-component receivers of the callbacks (menus, tests); remove before destroying.
    void addListener(RoomCallbacks* listener);
    void removeListener(RoomCallbacks* listener);

    // ---- frame hooks (called by the client's engine system) ----------------------------------
    /// Receives and delivers what arrived.
    void pump();
    /// Sends owned objects' streams when the send interval has passed.
    void sendStreams(float unscaledDeltaTime);

    // ---- NetView bookkeeping -----------------------------------------------------------------
    bool registerView(NetView& view);
    void unregisterView(NetView& view);
    /// Gives `view` the identity of the object being created right now, if any.
    void adoptPendingView(NetView& view);

private:
    struct Inbound {
        Packet packet;
        bool disconnected = false;
        std::string reason;
    };
    struct PendingView {
        int32_t id;
        int32_t owner;
        uint8_t group;
        NetArray data;
    };

    void handle(Inbound& in);
    void handleRpc(const Packet& p);
    void handleInstantiate(const Packet& p);
    void handleStream(const Packet& p);
    void enterRoom(const Packet& p);
    void clearRoom();
    Object* spawn(std::string_view templateName, const Vec3& pos, const Quat& rot, PendingView view);
    void pushLocal(Packet packet);
    bool needRoom(const char* what) const;
    NetPlayer player(int32_t actor) const;

    template <typename F> void notify(F&& call, Scene* only = nullptr);

    Engine& engine_;
    Settings settings_;
    RoomConnection connection_;
    bool offline_ = false;
    bool offlineConnected_ = false;
    bool inLobby_ = false;
    std::vector<RoomInfo> roomList_;
    std::vector<RoomInfo> roomListParts_;  ///< parts of a long list until its last part
    std::optional<RoomState> room_;
    std::vector<NetPlayer> players_;
    int32_t localActor_ = 0;
    int32_t masterActor_ = 0;
    int32_t nextObject_ = 1;
    int32_t rpcSender_ = 0;
    std::deque<Inbound> inbound_;
    bool queueRunning_ = true;
    bool delivering_ = false;
    std::shared_ptr<SceneLoad> level_;
    bool joinedDuringLevelLoad_ = false;
    std::optional<PendingView> pendingView_;
    std::unordered_map<int32_t, Handle<NetView>> views_;
    std::vector<RoomCallbacks*> listeners_;
    float streamClock_ = 0;
};

}  // namespace zs
