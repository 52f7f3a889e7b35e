// One message of the room protocol, in either direction. Each packet type uses a few of the
// fields below (listed at PacketType); the codec writes and reads exactly those.
#pragma once

#include "net/protocol/NetValue.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zs {

/// Who receives a message. Buffered targets stay in the room for peers that join later.
enum class RpcTarget : uint8_t { All, Others, MasterClient, AllBuffered, OthersBuffered, Count };

const char* rpcTargetName(RpcTarget target);
/// Parses "All", "Others", ... (for the command-line client); false if unknown.
bool parseRpcTarget(const std::string& text, RpcTarget& out);

/// Why the server closed a connection; sent as the ENet disconnect data.
enum class DisconnectReason : uint32_t {
    None,
    ProtocolVersion,   ///< the client speaks another protocol version
    MalformedPacket,   ///< a packet failed to decode or broke a limit
    OutOfOrder,        ///< a request that the connection's state does not allow
    ServerFull,        ///< the peers-per-server limit was reached
    Shutdown,          ///< the server is stopping
    Timeout,           ///< no answer from the other side
    SlowReader,        ///< the peer read too slowly and its outgoing data piled up
    Flooding,          ///< the peer kept sending far past its relay byte rate
};
const char* disconnectReasonText(DisconnectReason reason);

enum class PacketType : uint8_t {
    // client -> server
    Hello = 1,      ///< protocolVersion, gameVersion, name (player name)
    JoinLobby,      ///< -
    LeaveLobby,     ///< -
    CreateRoom,     ///< name, maxPlayers, open, visible, props, lobbyKeys
    JoinRoom,       ///< name
    JoinRandom,     ///< -
    LeaveRoom,      ///< -
    SetRoomFlags,   ///< open, visible
    SetRoomProps,   ///< props (a null value removes the key)
    Rpc,            ///< objectId, name, target, args
    Instantiate,    ///< objectId (from the sender's block), name (template), pos, rot, group, args
    Destroy,        ///< objectId
    Stream,         ///< streams
    // server -> client
    Welcome = 64,   ///< actor (connection number), text (server version line)
    LobbyJoined,    ///< -
    RoomList,       ///< rooms (lobby-listed properties only)
    RoomJoined,     ///< created, name, actor (own number), master, maxPlayers, open, visible,
                    ///< props, lobbyKeys, players
    CreateFailed,   ///< text
    JoinFailed,     ///< text
    PlayerEntered,  ///< players (one)
    PlayerLeft,     ///< actor
    MasterChanged,  ///< master
    RoomUpdated,    ///< open, visible, props (the full set)
    RpcEvent,       ///< actor (sender), objectId, name, args
    InstantiateEvent,  ///< actor (owner), objectId, name, pos, rot, group, args
    DestroyEvent,   ///< objectId
    StreamEvent,    ///< actor (sender), streams
    LeftRoom,       ///< -
    Notice,         ///< text (a refused request, e.g. the message rate limit)
    RoomListPart,   ///< rooms: the first of a list too long for one packet; the RoomList that
                    ///< follows carries the rest and completes it
};
const char* packetTypeName(PacketType type);

/// A room as the lobby lists it.
struct RoomInfo {
    std::string name;
    int32_t players = 0;
    int32_t maxPlayers = 0;
    bool open = true;
    NetProperties props;  ///< lobby-listed properties only
};

struct PlayerInfo {
    int32_t actor = 0;
    std::string name;
};

/// One object's state in a stream packet.
struct StreamEntry {
    int32_t objectId = 0;
    NetArray data;
};

struct Packet {
    PacketType type = PacketType::Hello;
    uint16_t protocolVersion = 0;
    std::string gameVersion;
    std::string name;
    std::string text;
    int32_t actor = 0;
    int32_t master = 0;
    int32_t objectId = 0;
    RpcTarget target = RpcTarget::All;
    uint8_t group = 0;
    uint8_t maxPlayers = 0;
    bool open = true;
    bool visible = true;
    bool created = false;
    Vec3 pos;
    Quat rot;
    NetArray args;
    NetProperties props;
    std::vector<std::string> lobbyKeys;
    std::vector<RoomInfo> rooms;
    std::vector<PlayerInfo> players;
    std::vector<StreamEntry> streams;
};

}  // namespace zs
