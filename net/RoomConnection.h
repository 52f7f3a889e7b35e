// One client's connection to zs-roomd at the protocol level: says hello with the game version,
// sends requests and hands back the server's packets. No engine types; the game's room client,
// zs-netcli, the tests and the load benchmark are built on it. It refuses (with a logged
// warning) requests the server would treat as out of order, so a client never gets itself
// dropped by mistake.
#pragma once

#include "net/TransportClient.h"
#include "net/protocol/Packet.h"
#include "net/protocol/ProtocolLimits.h"

#include <cstdint>
#include <span>
#include <string>

namespace zs {

class RoomConnection {
public:
    struct Settings {
        std::string host = "127.0.0.1";
        uint16_t port = kDefaultRoomPort;
        std::string gameVersion;           ///< only clients of one version meet
        std::string playerName = "Player";
        uint16_t protocolVersion = kProtocolVersion;  ///< tests may claim another
    };

    /// Options of a room this client creates.
    struct RoomOptions {
        uint8_t maxPlayers = 4;
        bool open = true;
        bool visible = true;
        NetProperties props;
        std::vector<std::string> lobbyKeys;  ///< properties shown in the room list, in order
    };

    struct Event {
        enum class Kind { Packet, Disconnected };
        Kind kind = Kind::Packet;
        Packet packet;
        std::string reason;  ///< Disconnected: why
    };

    enum class State { Disconnected, Connecting, Connected };

    /// Starts connecting; the Welcome packet (or Disconnected) arrives through poll().
    bool connect(const Settings& settings);
    /// Waits up to timeoutMs for the next event; false when none came.
    bool poll(Event& event, uint32_t timeoutMs = 0);
    /// Politely closes the connection.
    void disconnect();
    /// Vanishes without a word, as a crashed client would (the server times it out).
    void abandon();

    /// A create or join request is waiting for its answer.
    bool joining() const { return joining_; }
    bool joinLobby();
    bool leaveLobby();
    bool createRoom(const std::string& name, const RoomOptions& options);
    bool joinRoom(const std::string& name);
    bool joinRandom();
    bool leaveRoom();
    bool setRoomFlags(bool open, bool visible);
    /// Merges into the room's properties; a null value removes a key.
    bool setRoomProps(const NetProperties& props);
    bool rpc(int32_t objectId, const std::string& name, RpcTarget target, const NetArray& args);
    /// objectId must come from this client's block (actor * kIdsPerActor + n).
    bool instantiate(int32_t objectId, const std::string& templateName, const Vec3& pos,
                     const Quat& rot, uint8_t group, const NetArray& data = {});
    bool destroy(int32_t objectId);
    bool stream(const std::vector<StreamEntry>& entries);
    /// Sends what is queued now rather than at the next poll.
    void flush() { transport_.flush(); }

    State state() const { return state_; }
    bool connected() const { return state_ == State::Connected; }
    bool inRoom() const { return inRoom_; }
    /// This client's number in its room (0 outside a room).
    int32_t actor() const { return actor_; }
    const Settings& settings() const { return settings_; }

private:
    bool send(const Packet& packet, Delivery delivery = Delivery::Reliable);
    bool needRoom(const char* what);
    bool needNoRoom(const char* what);

    TransportClient transport_;
    Settings settings_;
    State state_ = State::Disconnected;
    bool inRoom_ = false;
    bool joining_ = false;
    int32_t actor_ = 0;
};

}  // namespace zs
