/*
 * Converts packets to and from bytes: one type byte, then the fields that layoutOf lists for that
 * type, each passed through transfer. Encoding hands transfer a Writer, which appends to a buffer
 * without checking limits; decoding hands it a Reader, which fails on the first bad field.
 * Decoding hands out a packet only when the type is known, every field was read and no bytes are
 * left over. A separate check lets a caller test a value against the limits before sending it. The
 * enum name functions serve messages, and two of them also drive parsing and type checks.
 */
#include "net/protocol/PacketCodec.h"

#include "net/protocol/ByteReader.h"
#include "net/protocol/ByteWriter.h"
#include "net/protocol/ProtocolLimits.h"

namespace zs {

// parseRpcTarget matches against these names, so changing one also changes what it accepts.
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

// Tries each target's name in turn, so there is no second table to keep in step. The match is
// case-sensitive, and out is left untouched when nothing matches.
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
        case DisconnectReason::SlowReader: return "cannot keep up";
        case DisconnectReason::Flooding: return "sending too fast";
    }
    // Reached for a number outside the enum, which a uint32_t reason can hold.
    return "unknown";
}

// More than a label: knownType treats "?" as "no such type", so a packet type without a case here
// is refused by decode.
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
        case PacketType::RoomListPart: return "RoomListPart";
    }
    return "?";
}

namespace {

// The one description of the wire format. Each packet type lists its fields in wire order
// (layoutOf), and `transfer` says how each field and each list item goes on the wire. The same
// templates run with a Writer (encode) and a Reader (decode), so the two directions cannot
// drift apart.

enum class Field : uint8_t {
    // These values stay in memory and are not sent. Wire order comes from the arrays in layoutOf,
    // so reordering this list does not change the format.
    ProtocolVersion, GameVersion, Name, Text, Actor, Master, ObjectId, Target, Group, MaxPlayers,
    Open, Visible, Created, Pos, Rot, Args, Props, LobbyKeys, Rooms, Players, Streams,
};

// Returns the fields in the order they travel. Reordering, adding or removing an entry changes the
// wire format for both directions at once, so peers built with the old layout would no longer
// understand the packet.
std::span<const Field> layoutOf(PacketType type) {
    using F = Field;
    // The arrays are static because the returned span only points at them; as plain locals they
    // would be gone when the function returns.
    static constexpr F kHello[] = {F::ProtocolVersion, F::GameVersion, F::Name};
    static constexpr F kCreateRoom[] = {F::Name, F::MaxPlayers, F::Open, F::Visible, F::Props, F::LobbyKeys};
    static constexpr F kName[] = {F::Name};
    static constexpr F kFlags[] = {F::Open, F::Visible};
    static constexpr F kProps[] = {F::Props};
    static constexpr F kRpc[] = {F::ObjectId, F::Name, F::Target, F::Args};
    static constexpr F kInstantiate[] = {F::ObjectId, F::Name, F::Pos, F::Rot, F::Group, F::Args};
    static constexpr F kObjectId[] = {F::ObjectId};
    static constexpr F kStreams[] = {F::Streams};
    static constexpr F kWelcome[] = {F::Actor, F::Text};
    static constexpr F kRooms[] = {F::Rooms};
    static constexpr F kRoomJoined[] = {F::Created, F::Name,    F::Actor, F::Master,    F::MaxPlayers,
                                        F::Open,    F::Visible, F::Props, F::LobbyKeys, F::Players};
    static constexpr F kText[] = {F::Text};
    static constexpr F kPlayers[] = {F::Players};
    static constexpr F kActor[] = {F::Actor};
    static constexpr F kMaster[] = {F::Master};
    static constexpr F kRoomUpdated[] = {F::Open, F::Visible, F::Props};
    // The relayed form of Rpc: the sender's actor number is put in front and the target is
    // dropped.
    static constexpr F kRpcEvent[] = {F::Actor, F::ObjectId, F::Name, F::Args};
    static constexpr F kInstantiateEvent[] = {F::Actor, F::ObjectId, F::Name, F::Pos, F::Rot, F::Group, F::Args};
    static constexpr F kStreamEvent[] = {F::Actor, F::Streams};
    switch (type) {
        case PacketType::Hello: return kHello;
        case PacketType::JoinLobby:
        case PacketType::LeaveLobby:
        case PacketType::JoinRandom:
        case PacketType::LeaveRoom:
        case PacketType::LobbyJoined:
        // These packets are the type byte alone.
        case PacketType::LeftRoom: return {};
        case PacketType::CreateRoom: return kCreateRoom;
        case PacketType::JoinRoom: return kName;
        case PacketType::SetRoomFlags: return kFlags;
        case PacketType::SetRoomProps: return kProps;
        case PacketType::Rpc: return kRpc;
        case PacketType::Instantiate: return kInstantiate;
        case PacketType::Destroy:
        case PacketType::DestroyEvent: return kObjectId;
        case PacketType::Stream: return kStreams;
        case PacketType::Welcome: return kWelcome;
        case PacketType::RoomList:
        case PacketType::RoomListPart: return kRooms;
        case PacketType::RoomJoined: return kRoomJoined;
        case PacketType::CreateFailed:
        case PacketType::JoinFailed:
        case PacketType::Notice: return kText;
        case PacketType::PlayerEntered: return kPlayers;
        case PacketType::PlayerLeft: return kActor;
        case PacketType::MasterChanged: return kMaster;
        case PacketType::RoomUpdated: return kRoomUpdated;
        case PacketType::RpcEvent: return kRpcEvent;
        case PacketType::InstantiateEvent: return kInstantiateEvent;
        case PacketType::StreamEvent: return kStreamEvent;
    }
    // An unknown type gives the same empty list as a packet without fields, so callers have to
    // tell them apart through knownType.
    return {};
}

// The string_view makes this compare characters rather than pointers. Values in the gap between
// the two directions are unknown: 13 is Stream, 14 has no name, 64 is Welcome.
bool knownType(uint8_t type) { return std::string_view(packetTypeName(static_cast<PacketType>(type))) != "?"; }

/// Encoding side of `transfer`: limits are the sender's to keep.
struct Writer {
    ByteWriter& w;
    // Method names and parameters mirror Reader's, so that transfer compiles against either one.
    // The const references accept the fields of a const Packet.
    void u8(const uint8_t& v) { w.u8(v); }
    void u16(const uint16_t& v) { w.u16(v); }
    void i32(const int32_t& v) { w.i32(v); }
    void boolean(const bool& v) { w.boolean(v); }
    // The unnamed size is the limit that Reader enforces; it is taken here only to keep the
    // signatures alike.
    void string(const std::string& v, size_t) { w.string(v); }
    void vec3(const Vec3& v) { w.vec3(v); }
    void quat(const Quat& v) { w.quat(v); }
    void array(const NetArray& v, size_t) { w.array(v); }
    void properties(const NetProperties& v, size_t) { w.properties(v); }
    void target(const RpcTarget& v) { w.u8(static_cast<uint8_t>(v)); }
    template <typename T, typename Item>
    void list(const std::vector<T>& items, size_t, size_t, const char*, Item item) {
        // The count is 16 bits wide, so the list must hold at most 65535 items for the count to
        // match what follows.
        w.u16(static_cast<uint16_t>(items.size()));
        for (const auto& i : items) item(i);
    }
};

/// Decoding side: every length is checked against the protocol's limits.
struct Reader {
    ByteReader& r;
    // The field is assigned even when the read failed, so its content means nothing until ok() has
    // been checked.
    void u8(uint8_t& v) { v = r.u8(); }
    void u16(uint16_t& v) { v = r.u16(); }
    void i32(int32_t& v) { v = r.i32(); }
    void boolean(bool& v) { v = r.boolean(); }
    void string(std::string& v, size_t max) { v = r.string(max); }
    void vec3(Vec3& v) { v = r.vec3(); }
    void quat(Quat& v) { v = r.quat(); }
    void array(NetArray& v, size_t max) { v = r.array(max); }
    void properties(NetProperties& v, size_t max) { v = r.properties(max); }
    void target(RpcTarget& v) {
        uint8_t t = r.u8();
        // Count itself is refused too: with five targets, 0 to 4 pass. The cast below still runs
        // after a failure, but decode then discards the packet.
        if (t >= static_cast<uint8_t>(RpcTarget::Count)) r.fail("unknown target");
        v = static_cast<RpcTarget>(t);
    }
    // A count and that many items. `minBytes` is the smallest encoding of one item, so a count
    // that the rest of the packet cannot hold is refused before anything is allocated.
    template <typename T, typename Item>
    void list(std::vector<T>& items, size_t max, size_t minBytes, const char* tooMany, Item item) {
        uint16_t n = r.u16();
        // The product is computed in size_t, so a 16-bit count cannot overflow it with these small
        // minimums. With 6 bytes per item and 300 bytes left, a count of 100 needs 600 and is
        // refused. Both causes report the same text.
        if (n > max || n * minBytes > r.remaining()) {
            r.fail(tooMany);
            return;
        }
        items.resize(n);
        for (auto& i : items) {
            item(i);
            // Stops at the first bad item instead of filling the rest with defaults, and clears
            // the list so that no half-read items remain.
            if (!r.ok()) {
                items.clear();
                return;
            }
        }
    }
};

// `P` is `const Packet` when encoding and `Packet` when decoding (likewise for the items).
template <typename IO, typename P>
void transfer(IO& io, P& p, Field field) {
    // Handles one field; the order is the caller's. A new Field needs a case here, and any limit
    // given takes effect only when decoding.
    switch (field) {
        case Field::ProtocolVersion: return io.u16(p.protocolVersion);
        case Field::GameVersion: return io.string(p.gameVersion, kMaxNameBytes);
        case Field::Name: return io.string(p.name, kMaxNameBytes);
        case Field::Text: return io.string(p.text, kMaxStringBytes);
        case Field::Actor: return io.i32(p.actor);
        case Field::Master: return io.i32(p.master);
        case Field::ObjectId: return io.i32(p.objectId);
        case Field::Target: return io.target(p.target);
        case Field::Group: return io.u8(p.group);
        case Field::MaxPlayers: return io.u8(p.maxPlayers);
        case Field::Open: return io.boolean(p.open);
        case Field::Visible: return io.boolean(p.visible);
        case Field::Created: return io.boolean(p.created);
        case Field::Pos: return io.vec3(p.pos);
        case Field::Rot: return io.quat(p.rot);
        case Field::Args: return io.array(p.args, kMaxArguments);
        case Field::Props: return io.properties(p.props, kMaxRoomProperties);
        case Field::LobbyKeys:
            // The minimum of 2 is the length prefix of an empty string.
            return io.list(p.lobbyKeys, kMaxRoomProperties, 2, "too many names",
                           [&](auto& key) { io.string(key, kMaxNameBytes); });
        case Field::Rooms:
            // The 13 bytes are an empty name (2), two ints (8), a bool (1) and an empty property
            // count (2). Changing the item's fields means changing this sum: too high a value
            // would refuse valid lists, too low a value weakens the early check.
            return io.list(p.rooms, kMaxListEntries, 13, "too many rooms", [&](auto& room) {
                io.string(room.name, kMaxNameBytes);
                io.i32(room.players);
                io.i32(room.maxPlayers);
                io.boolean(room.open);
                io.properties(room.props, kMaxRoomProperties);
            });
        case Field::Players:
            // An int (4) and an empty name (2) make the 6 bytes.
            return io.list(p.players, kMaxListEntries, 6, "too many players", [&](auto& player) {
                io.i32(player.actor);
                io.string(player.name, kMaxNameBytes);
            });
        case Field::Streams:
            // An int (4) and the count of an empty array (2) make the 6 bytes.
            return io.list(p.streams, kMaxStreamEntries, 6, "too many stream entries", [&](auto& entry) {
                io.i32(entry.objectId);
                io.array(entry.data, kMaxArguments);
            });
    }
}

}  // namespace

// Fields that the type's layout does not list are left out without notice, even if set. Destroy
// with objectId 7 becomes 0C 07 00 00 00.
std::vector<uint8_t> PacketCodec::encode(const Packet& p) {
    ByteWriter w;
    w.u8(static_cast<uint8_t>(p.type));
    Writer io{w};
    for (Field f : layoutOf(p.type)) transfer(io, p, f);
    return w.take();
}

// Returns either a packet or an error text. Size checks come first, so an empty or oversized
// packet is turned away before any byte is read.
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
    uint8_t type = r.u8();
    p.type = static_cast<PacketType>(type);
    // This test has to come before the layout is used: an unknown type has an empty layout and
    // would otherwise pass as a packet without fields.
    if (!knownType(type)) {
        r.fail("unknown packet type " + std::to_string(type));
    } else {
        Reader io{r};
        for (Field f : layoutOf(p.type)) {
            transfer(io, p, f);
            if (!r.ok()) break;
        }
    }
    // Catches surplus bytes, such as one byte after JoinLobby. After an earlier failure the first
    // reason is kept, so calling it in every case is fine.
    r.expectEnd();
    if (!r.ok()) {
        // Adds the packet type for context; for an unknown type the name part is "?", and the
        // number is already in the reason.
        out.error = r.error() + " in " + packetTypeName(p.type);
        return out;
    }
    // Set only on success, so a partly read packet does not reach the caller.
    out.packet = std::move(p);
    return out;
}

// Returns the first broken limit as text, or an empty string when the value fits. Array elements
// are checked by recursion, with depth counting the mixed arrays around the value.
std::string PacketCodec::checkValue(const NetValue& value, int depth) {
    // A length exactly at the limit still passes.
    auto tooLong = [](size_t n) { return n > kMaxArrayLength; };
    if (auto s = value.get<std::string>(); s && s->size() > kMaxStringBytes)
        return "string longer than " + std::to_string(kMaxStringBytes) + " bytes";
    if (auto a = value.get<std::vector<std::string>>()) {
        if (tooLong(a->size())) return "array too long";
        for (const auto& s : *a)
            if (s.size() > kMaxStringBytes) return "string too long";
    }
    if (auto a = value.get<NetArray>()) {
        // Tested before going into the elements, which also bounds the recursion. If the limit
        // were 3, arrays at depths 0 and 1 would pass and one at depth 2 would be refused. Typed
        // arrays do not count as a level.
        if (depth + 1 >= kMaxValueDepth) return "arrays nested too deep";
        if (tooLong(a->size())) return "array too long";
        for (const auto& v : *a)
            if (auto why = checkValue(v, depth + 1); !why.empty()) return why;
    }
    // Covers the typed arrays not handled above, such as ints or vectors, by asking for size() at
    // compile time. Strings are left out because their size is in bytes and has its own limit.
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
