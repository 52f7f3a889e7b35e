/*
 * Turns method calls into room requests and the server's answers into events, while keeping a
 * small local picture of the session: connection state, room membership, pending join and actor
 * number. Requests pass a room check and argument checks where they apply, then go through send(),
 * which encodes and queues them. Answers come back through poll(), which updates that picture
 * before handing the event over. A caller therefore runs connect(), then poll() until Welcome
 * arrives, and keeps polling, since membership and pending joins are settled there.
 */
#include "net/RoomConnection.h"

#include "engine/core/Log.h"
#include "net/protocol/PacketCodec.h"

namespace zs {

// True means only that the attempt has started. The settings are copied because poll() needs the
// versions and player name later, when the transport reports Connected and the Hello is built.
bool RoomConnection::connect(const Settings& settings) {
    settings_ = settings;
    // Cleared before the attempt, so a reconnect that fails at once does not leave the object
    // claiming its former room.
    inRoom_ = joining_ = false;
    actor_ = 0;
    if (!transport_.connect(settings.host, settings.port)) {
        state_ = State::Disconnected;
        return false;
    }
    state_ = State::Connecting;
    return true;
}

// Handles transport events until one is worth reporting. A transport-level Connected is answered
// here and not passed on, so a caller can get false while the handshake is still under way and
// must poll again.
bool RoomConnection::poll(Event& event, uint32_t timeoutMs) {
    TransportEvent ev;
    while (transport_.poll(ev, timeoutMs)) {
        // Only the first wait may block. With timeoutMs 50, a Connected after 30 ms is followed by
        // a zero wait, so one call never waits 50 ms twice.
        timeoutMs = 0;
        switch (ev.kind) {
            case TransportEvent::Kind::Connected: {
                Packet hello;
                hello.type = PacketType::Hello;
                hello.protocolVersion = settings_.protocolVersion;
                hello.gameVersion = settings_.gameVersion;
                hello.name = settings_.playerName;
                // Goes straight to the transport because send() refuses everything until the state
                // is Connected, which happens only when Welcome arrives.
                transport_.send(PacketCodec::encode(hello), Delivery::Reliable);
                transport_.flush();
                continue;
            }
            case TransportEvent::Kind::Disconnected: {
                // Read before the state is overwritten, as it picks the reason text. Connecting
                // lasts until Welcome, so a link that opens and then goes silent before it still
                // counts as "server did not answer".
                bool wasConnecting = state_ == State::Connecting;
                state_ = State::Disconnected;
                inRoom_ = joining_ = false;
                actor_ = 0;
                event = {};
                event.kind = Event::Kind::Disconnected;
                if (ev.timedOut)
                    event.reason = wasConnecting ? "server did not answer" : "connection timed out";
                else
                    event.reason = disconnectReasonText(static_cast<DisconnectReason>(ev.reason));
                return true;
            }
            case TransportEvent::Kind::Received: {
                auto decoded = PacketCodec::decode(ev.data, kMaxServerPacketBytes);
                // Packet types are ordered, with those sent by clients numbered below Welcome. A
                // packet that decodes well but has such a type, a Hello for example, ends the
                // connection just like one that cannot be decoded.
                if (!decoded.packet || static_cast<uint8_t>(decoded.packet->type) <
                                           static_cast<uint8_t>(PacketType::Welcome)) {
                    logError("room server sent a bad packet: ",
                             decoded.packet ? "client packet type" : decoded.error);
                    // The transport reports no event after its own disconnect(), so the
                    // Disconnected event for the caller has to be built here.
                    transport_.disconnect();
                    state_ = State::Disconnected;
                    inRoom_ = joining_ = false;
                    event = {};
                    event.kind = Event::Kind::Disconnected;
                    event.reason = "malformed packet from server";
                    return true;
                }
                Packet& p = *decoded.packet;
                switch (p.type) {
                    case PacketType::Welcome: state_ = State::Connected; break;
                    case PacketType::RoomJoined:
                        inRoom_ = true;
                        joining_ = false;
                        actor_ = p.actor;
                        break;
                    // Either failure ends the wait, so needNoRoom() lets the next create or join
                    // request through.
                    case PacketType::CreateFailed:
                    case PacketType::JoinFailed: joining_ = false; break;
                    case PacketType::LeftRoom:
                        inRoom_ = false;
                        actor_ = 0;
                        break;
                    default: break;
                }
                // Resetting first keeps a reason or packet from an earlier use of the caller's
                // event out of this one.
                event = {};
                event.kind = Event::Kind::Packet;
                event.packet = std::move(p);
                return true;
            }
            default: continue;
        }
    }
    return false;
}

// No event follows from poll(), so the local state is reset here and the caller must do its own
// clean-up.
void RoomConnection::disconnect() {
    transport_.disconnect();
    state_ = State::Disconnected;
    inRoom_ = joining_ = false;
    actor_ = 0;
}

void RoomConnection::abandon() {
    transport_.abandon();
    state_ = State::Disconnected;
    inRoom_ = joining_ = false;
    actor_ = 0;
}

// Last gate for each request after the Hello. True means the packet was queued, not that it
// arrived or that the server agreed; it leaves on the next poll() or flush().
bool RoomConnection::send(const Packet& packet, Delivery delivery) {
    if (state_ != State::Connected) {
        logWarning("room request ", packetTypeName(packet.type), " while not connected");
        return false;
    }
    auto bytes = PacketCodec::encode(packet);
    // Checked on the encoded bytes, since the argument checks limit counts and single values but
    // not their sum. A packet of exactly the limit still goes out.
    if (bytes.size() > kMaxClientPacketBytes) {
        logError("room request ", packetTypeName(packet.type), " is too large (", bytes.size(),
                 " bytes, at most ", kMaxClientPacketBytes, ")");
        return false;
    }
    transport_.send(bytes, delivery);
    return true;
}

bool RoomConnection::needRoom(const char* what) {
    if (inRoom_) return true;
    logWarning(what, " needs a room");
    return false;
}

// A pending join blocks as much as a joined room does, so two create or join requests cannot
// overlap.
bool RoomConnection::needNoRoom(const char* what) {
    if (!inRoom_ && !joining_) return true;
    logWarning(what, " refused: already in or joining a room");
    return false;
}

bool RoomConnection::joinLobby() {
    if (!needNoRoom("joining the lobby")) return false;
    Packet p;
    p.type = PacketType::JoinLobby;
    return send(p);
}

bool RoomConnection::leaveLobby() {
    Packet p;
    p.type = PacketType::LeaveLobby;
    return send(p);
}

// Counts bytes, not characters: in UTF-8 an accented letter such as "é" uses two of them.
static bool checkName(const std::string& name, const char* what) {
    if (!name.empty() && name.size() <= kMaxNameBytes) return true;
    logWarning(what, " must be 1 to ", kMaxNameBytes, " bytes long");
    return false;
}

static bool checkArgs(const NetArray& args, const std::string& what) {
    if (args.size() > kMaxArguments) {
        logError(what, ": more than ", kMaxArguments, " values");
        return false;
    }
    for (const auto& a : args) {
        // An empty string from checkValue() means the value is fine; otherwise it is the text to
        // log. The first bad value stops the check.
        if (auto why = PacketCodec::checkValue(a); !why.empty()) {
            logError(what, ": ", why);
            return false;
        }
    }
    return true;
}

static bool checkProps(const NetProperties& props) {
    if (props.size() > kMaxRoomProperties) {
        logWarning("a room holds at most ", kMaxRoomProperties, " properties");
        return false;
    }
    for (const auto& [k, v] : props) {
        if (!checkName(k, "a room property key")) return false;
        if (auto why = PacketCodec::checkValue(v, 1); !why.empty()) {
            logWarning("room property ", k, ": ", why);
            return false;
        }
    }
    return true;
}

bool RoomConnection::createRoom(const std::string& name, const RoomOptions& options) {
    if (!needNoRoom("creating a room") || !checkName(name, "a room name") ||
        !checkProps(options.props))
        return false;
    if (options.lobbyKeys.size() > kMaxRoomProperties) return false;
    Packet p;
    p.type = PacketType::CreateRoom;
    p.name = name;
    p.maxPlayers = options.maxPlayers;
    p.open = options.open;
    p.visible = options.visible;
    p.props = options.props;
    p.lobbyKeys = options.lobbyKeys;
    if (!send(p)) return false;
    // Set only once the request is queued. Had it been set before a refused send, no answer would
    // come to clear it and later joins would be blocked.
    joining_ = true;
    return true;
}

bool RoomConnection::joinRoom(const std::string& name) {
    if (!needNoRoom("joining a room") || !checkName(name, "a room name")) return false;
    Packet p;
    p.type = PacketType::JoinRoom;
    p.name = name;
    if (!send(p)) return false;
    joining_ = true;
    return true;
}

bool RoomConnection::joinRandom() {
    if (!needNoRoom("joining a random room")) return false;
    Packet p;
    p.type = PacketType::JoinRandom;
    if (!send(p)) return false;
    joining_ = true;
    return true;
}

bool RoomConnection::leaveRoom() {
    if (!needRoom("leaving a room")) return false;
    Packet p;
    p.type = PacketType::LeaveRoom;
    if (!send(p)) return false;
    // Membership ends without waiting for LeftRoom, so further room requests are refused from here
    // on, while a new join may follow directly; reliable delivery keeps it behind this request.
    inRoom_ = false;
    actor_ = 0;
    return true;
}

bool RoomConnection::setRoomFlags(bool open, bool visible) {
    if (!needRoom("setting room flags")) return false;
    Packet p;
    p.type = PacketType::SetRoomFlags;
    p.open = open;
    p.visible = visible;
    return send(p);
}

bool RoomConnection::setRoomProps(const NetProperties& props) {
    if (!needRoom("setting room properties") || !checkProps(props)) return false;
    Packet p;
    p.type = PacketType::SetRoomProps;
    p.props = props;
    return send(p);
}

bool RoomConnection::rpc(int32_t objectId, const std::string& name, RpcTarget target,
                         const NetArray& args) {
    if (!needRoom("sending a message") || !checkName(name, "a message name") ||
        !checkArgs(args, name))
        return false;
    Packet p;
    p.type = PacketType::Rpc;
    p.objectId = objectId;
    p.name = name;
    p.target = target;
    p.args = args;
    return send(p);
}

// The template name and data travel in the packet's name and args fields, hence the same checks as
// in rpc(). The objectId is sent as given, so the caller must keep to its own block.
bool RoomConnection::instantiate(int32_t objectId, const std::string& templateName,
                                 const Vec3& pos, const Quat& rot, uint8_t group,
                                 const NetArray& data) {
    if (!needRoom("networked creation") || !checkName(templateName, "a template name") ||
        !checkArgs(data, templateName))
        return false;
    Packet p;
    p.type = PacketType::Instantiate;
    p.objectId = objectId;
    p.name = templateName;
    p.pos = pos;
    p.rot = rot;
    p.group = group;
    p.args = data;
    return send(p);
}

bool RoomConnection::destroy(int32_t objectId) {
    if (!needRoom("networked destruction")) return false;
    Packet p;
    p.type = PacketType::Destroy;
    p.objectId = objectId;
    return send(p);
}

bool RoomConnection::stream(const std::vector<StreamEntry>& entries) {
    // Returns false without logging, unlike the other room requests; an empty list sends nothing.
    if (!inRoom_ || entries.empty()) return false;
    if (entries.size() > kMaxStreamEntries) {
        logError("object stream: more than ", kMaxStreamEntries, " objects in one packet");
        return false;
    }
    Packet p;
    p.type = PacketType::Stream;
    p.streams = entries;
    // Sequenced, because a lost update is replaced by the next one, and resending it would only
    // deliver old data.
    return send(p, Delivery::Sequenced);
}

}  // namespace zs
