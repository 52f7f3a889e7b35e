#include "net/protocol/PacketCodec.h"

#include "net/protocol/ByteReader.h"
#include "net/protocol/ByteWriter.h"
#include "net/protocol/ProtocolLimits.h"

namespace zs {

const char* rpcTargetName(RpcTarget target) {
    switch (target) {
        case RpcTarget::All: return "All";
        case RpcTarget::Others: return "Others";
        case RpcTarget::MasterClient: return "MasterClient";
        case RpcTarget::AllBuffered: return "AllBuffered";
        case RpcTarget::OthersBuffered: return "OthersBuffered";
        default: return "?";
    }
}

bool parseRpcTarget(const std::string& text, RpcTarget& out) {
    for (int i = 0; i < static_cast<int>(RpcTarget::Count); ++i) {
        if (text == rpcTargetName(static_cast<RpcTarget>(i))) {
            out = static_cast<RpcTarget>(i);
            return true;
        }
    }
    return false;
}

const char* disconnectReasonText(DisconnectReason reason) {
    switch (reason) {
        case DisconnectReason::None: return "closed";
        case DisconnectReason::ProtocolVersion: return "protocol version mismatch";
        case DisconnectReason::MalformedPacket: return "malformed packet";
        case DisconnectReason::OutOfOrder: return "out-of-order request";
        case DisconnectReason::ServerFull: return "server full";
        case DisconnectReason::Shutdown: return "server shutting down";
        case DisconnectReason::Timeout: return "timed out";
    }
    return "unknown";
}

const char* packetTypeName(PacketType type) {
    switch (type) {
        case PacketType::Hello: return "Hello";
        case PacketType::JoinLobby: return "JoinLobby";
        case PacketType::LeaveLobby: return "LeaveLobby";
        case PacketType::CreateRoom: return "CreateRoom";
        case PacketType::JoinRoom: return "JoinRoom";
        case PacketType::JoinRandom: return "JoinRandom";
        case PacketType::LeaveRoom: return "LeaveRoom";
        case PacketType::SetRoomFlags: return "SetRoomFlags";
        case PacketType::SetRoomProps: return "SetRoomProps";
        case PacketType::Rpc: return "Rpc";
        case PacketType::Instantiate: return "Instantiate";
        case PacketType::Destroy: return "Destroy";
        case PacketType::Stream: return "Stream";
        case PacketType::Welcome: return "Welcome";
        case PacketType::LobbyJoined: return "LobbyJoined";
        case PacketType::RoomList: return "RoomList";
        case PacketType::RoomJoined: return "RoomJoined";
        case PacketType::CreateFailed: return "CreateFailed";
        case PacketType::JoinFailed: return "JoinFailed";
        case PacketType::PlayerEntered: return "PlayerEntered";
        case PacketType::PlayerLeft: return "PlayerLeft";
        case PacketType::MasterChanged: return "MasterChanged";
        case PacketType::RoomUpdated: return "RoomUpdated";
        case PacketType::RpcEvent: return "RpcEvent";
        case PacketType::InstantiateEvent: return "InstantiateEvent";
        case PacketType::DestroyEvent: return "DestroyEvent";
        case PacketType::StreamEvent: return "StreamEvent";
        case PacketType::LeftRoom: return "LeftRoom";
        case PacketType::Notice: return "Notice";
    }
    return "?";
}

namespace {

template <typename T, typename WriteOne>
void writeList(ByteWriter& w, const std::vector<T>& items, WriteOne writeOne) {
    w.u16(static_cast<uint16_t>(items.size()));
    for (const auto& item : items) writeOne(item);
}

// A count and that many items. `minBytes` is the smallest encoding of one item, so a count that
// the rest of the packet cannot hold is refused before anything is allocated.
template <typename T, typename ReadOne>
std::vector<T> readList(ByteReader& r, size_t max, size_t minBytes, const char* tooMany, ReadOne readOne) {
    uint16_t n = r.u16();
    if (n > max || n * minBytes > r.remaining()) {
        r.fail(tooMany);
        return {};
    }
    std::vector<T> items(n);
    for (auto& item : items) {
        readOne(item);
        if (!r.ok()) return {};
    }
    return items;
}

void writeStreams(ByteWriter& w, const std::vector<StreamEntry>& streams) {
    writeList(w, streams, [&](const StreamEntry& s) {
        w.i32(s.objectId);
        w.array(s.data);
    });
}

std::vector<StreamEntry> readStreams(ByteReader& r) {
    return readList<StreamEntry>(r, kMaxStreamEntries, 6, "too many stream entries", [&](StreamEntry& s) {
        s.objectId = r.i32();
        s.data = r.array(kMaxArguments);
    });
}

void writeNames(ByteWriter& w, const std::vector<std::string>& names) {
    writeList(w, names, [&](const std::string& n) { w.string(n); });
}

std::vector<std::string> readNames(ByteReader& r, size_t max) {
    return readList<std::string>(r, max, 2, "too many names", [&](std::string& s) { s = r.string(kMaxNameBytes); });
}

void writePlayers(ByteWriter& w, const std::vector<PlayerInfo>& players) {
    writeList(w, players, [&](const PlayerInfo& p) {
        w.i32(p.actor);
        w.string(p.name);
    });
}

std::vector<PlayerInfo> readPlayers(ByteReader& r) {
    return readList<PlayerInfo>(r, kMaxListEntries, 6, "too many players", [&](PlayerInfo& p) {
        p.actor = r.i32();
        p.name = r.string(kMaxNameBytes);
    });
}

void writeRooms(ByteWriter& w, const std::vector<RoomInfo>& rooms) {
    writeList(w, rooms, [&](const RoomInfo& room) {
        w.string(room.name);
        w.i32(room.players);
        w.i32(room.maxPlayers);
        w.boolean(room.open);
        w.properties(room.props);
    });
}

std::vector<RoomInfo> readRooms(ByteReader& r) {
    return readList<RoomInfo>(r, kMaxListEntries, 13, "too many rooms", [&](RoomInfo& room) {
        room.name = r.string(kMaxNameBytes);
        room.players = r.i32();
        room.maxPlayers = r.i32();
        room.open = r.boolean();
        room.props = r.properties(kMaxRoomProperties);
    });
}

}  // namespace

std::vector<uint8_t> PacketCodec::encode(const Packet& p) {
    ByteWriter w;
    w.u8(static_cast<uint8_t>(p.type));
    switch (p.type) {
        case PacketType::Hello:
            w.u16(p.protocolVersion);
            w.string(p.gameVersion);
            w.string(p.name);
            break;
        case PacketType::JoinLobby:
        case PacketType::LeaveLobby:
        case PacketType::JoinRandom:
        case PacketType::LeaveRoom:
        case PacketType::LobbyJoined:
        case PacketType::LeftRoom: break;
        case PacketType::CreateRoom:
            w.string(p.name);
            w.u8(p.maxPlayers);
            w.boolean(p.open);
            w.boolean(p.visible);
            w.properties(p.props);
            writeNames(w, p.lobbyKeys);
            break;
        case PacketType::JoinRoom: w.string(p.name); break;
        case PacketType::SetRoomFlags:
            w.boolean(p.open);
            w.boolean(p.visible);
            break;
        case PacketType::SetRoomProps: w.properties(p.props); break;
        case PacketType::Rpc:
            w.i32(p.objectId);
            w.string(p.name);
            w.u8(static_cast<uint8_t>(p.target));
            w.array(p.args);
            break;
        case PacketType::Instantiate:
            w.i32(p.objectId);
            w.string(p.name);
            w.vec3(p.pos);
            w.quat(p.rot);
            w.u8(p.group);
            w.array(p.args);
            break;
        case PacketType::Destroy:
        case PacketType::DestroyEvent: w.i32(p.objectId); break;
        case PacketType::Stream: writeStreams(w, p.streams); break;
        case PacketType::Welcome:
            w.i32(p.actor);
            w.string(p.text);
            break;
        case PacketType::RoomList: writeRooms(w, p.rooms); break;
        case PacketType::RoomJoined:
            w.boolean(p.created);
            w.string(p.name);
            w.i32(p.actor);
            w.i32(p.master);
            w.u8(p.maxPlayers);
            w.boolean(p.open);
            w.boolean(p.visible);
            w.properties(p.props);
            writeNames(w, p.lobbyKeys);
            writePlayers(w, p.players);
            break;
        case PacketType::CreateFailed:
        case PacketType::JoinFailed:
        case PacketType::Notice: w.string(p.text); break;
        case PacketType::PlayerEntered: writePlayers(w, p.players); break;
        case PacketType::PlayerLeft: w.i32(p.actor); break;
        case PacketType::MasterChanged: w.i32(p.master); break;
        case PacketType::RoomUpdated:
            w.boolean(p.open);
            w.boolean(p.visible);
            w.properties(p.props);
            break;
        case PacketType::RpcEvent:
            w.i32(p.actor);
            w.i32(p.objectId);
            w.string(p.name);
            w.array(p.args);
            break;
        case PacketType::InstantiateEvent:
            w.i32(p.actor);
            w.i32(p.objectId);
            w.string(p.name);
            w.vec3(p.pos);
            w.quat(p.rot);
            w.u8(p.group);
            w.array(p.args);
            break;
        case PacketType::StreamEvent:
            w.i32(p.actor);
            writeStreams(w, p.streams);
            break;
    }
    return w.take();
}

PacketCodec::Decoded PacketCodec::decode(std::span<const uint8_t> bytes, size_t maxBytes) {
    Decoded out;
    if (bytes.empty()) {
        out.error = "empty packet";
        return out;
    }
    if (bytes.size() > maxBytes) {
        out.error = "oversized packet (" + std::to_string(bytes.size()) + " bytes)";
        return out;
    }
    ByteReader r(bytes);
    Packet p;
    p.type = static_cast<PacketType>(r.u8());
    switch (p.type) {
        case PacketType::Hello:
            p.protocolVersion = r.u16();
            p.gameVersion = r.string(kMaxNameBytes);
            p.name = r.string(kMaxNameBytes);
            break;
        case PacketType::JoinLobby:
        case PacketType::LeaveLobby:
        case PacketType::JoinRandom:
        case PacketType::LeaveRoom:
        case PacketType::LobbyJoined:
        case PacketType::LeftRoom: break;
        case PacketType::CreateRoom:
            p.name = r.string(kMaxNameBytes);
            p.maxPlayers = r.u8();
            p.open = r.boolean();
            p.visible = r.boolean();
            p.props = r.properties(kMaxRoomProperties);
            p.lobbyKeys = readNames(r, kMaxRoomProperties);
            break;
        case PacketType::JoinRoom: p.name = r.string(kMaxNameBytes); break;
        case PacketType::SetRoomFlags:
            p.open = r.boolean();
            p.visible = r.boolean();
            break;
        case PacketType::SetRoomProps: p.props = r.properties(kMaxRoomProperties); break;
        case PacketType::Rpc: {
            p.objectId = r.i32();
            p.name = r.string(kMaxNameBytes);
            uint8_t target = r.u8();
            if (target >= static_cast<uint8_t>(RpcTarget::Count)) r.fail("unknown target");
            p.target = static_cast<RpcTarget>(target);
            p.args = r.array(kMaxArguments);
            break;
        }
        case PacketType::Instantiate:
            p.objectId = r.i32();
            p.name = r.string(kMaxNameBytes);
            p.pos = r.vec3();
            p.rot = r.quat();
            p.group = r.u8();
            p.args = r.array(kMaxArguments);
            break;
        case PacketType::Destroy:
        case PacketType::DestroyEvent: p.objectId = r.i32(); break;
        case PacketType::Stream: p.streams = readStreams(r); break;
        case PacketType::Welcome:
            p.actor = r.i32();
            p.text = r.string(kMaxStringBytes);
            break;
        case PacketType::RoomList: p.rooms = readRooms(r); break;
        case PacketType::RoomJoined:
            p.created = r.boolean();
            p.name = r.string(kMaxNameBytes);
            p.actor = r.i32();
            p.master = r.i32();
            p.maxPlayers = r.u8();
            p.open = r.boolean();
            p.visible = r.boolean();
            p.props = r.properties(kMaxRoomProperties);
            p.lobbyKeys = readNames(r, kMaxRoomProperties);
            p.players = readPlayers(r);
            break;
        case PacketType::CreateFailed:
        case PacketType::JoinFailed:
        case PacketType::Notice: p.text = r.string(kMaxStringBytes); break;
        case PacketType::PlayerEntered: p.players = readPlayers(r); break;
        case PacketType::PlayerLeft: p.actor = r.i32(); break;
        case PacketType::MasterChanged: p.master = r.i32(); break;
        case PacketType::RoomUpdated:
            p.open = r.boolean();
            p.visible = r.boolean();
            p.props = r.properties(kMaxRoomProperties);
            break;
        case PacketType::RpcEvent:
            p.actor = r.i32();
            p.objectId = r.i32();
            p.name = r.string(kMaxNameBytes);
            p.args = r.array(kMaxArguments);
            break;
        case PacketType::InstantiateEvent:
            p.actor = r.i32();
            p.objectId = r.i32();
            p.name = r.string(kMaxNameBytes);
            p.pos = r.vec3();
            p.rot = r.quat();
            p.group = r.u8();
            p.args = r.array(kMaxArguments);
            break;
        case PacketType::StreamEvent:
            p.actor = r.i32();
            p.streams = readStreams(r);
            break;
        default: r.fail("unknown packet type " + std::to_string(bytes[0])); break;
    }
    r.expectEnd();
    if (!r.ok()) {
        out.error = r.error() + " in " + packetTypeName(p.type);
        return out;
    }
    out.packet = std::move(p);
    return out;
}

std::string PacketCodec::checkValue(const NetValue& value, int depth) {
    auto tooLong = [](size_t n) { return n > kMaxArrayLength; };
    if (auto s = value.get<std::string>(); s && s->size() > kMaxStringBytes)
        return "string longer than " + std::to_string(kMaxStringBytes) + " bytes";
    if (auto a = value.get<std::vector<std::string>>()) {
        if (tooLong(a->size())) return "array too long";
        for (const auto& s : *a)
            if (s.size() > kMaxStringBytes) return "string too long";
    }
    if (auto a = value.get<NetArray>()) {
        if (depth + 1 >= kMaxValueDepth) return "arrays nested too deep";
        if (tooLong(a->size())) return "array too long";
        for (const auto& v : *a)
            if (auto why = checkValue(v, depth + 1); !why.empty()) return why;
    }
    bool longArray = std::visit(
        [&](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (requires { v.size(); } && !std::is_same_v<T, std::string>)
                return tooLong(v.size());
            else
                return false;
        },
        static_cast<const NetValueData&>(value));
    return longArray ? "array too long" : "";
}

}  // namespace zs
