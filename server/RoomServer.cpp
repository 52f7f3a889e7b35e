/*
 * Runs the room service in a single loop: run calls pollOnce, which hands each transport event to
 * onConnected, onDisconnected or onReceived. A packet must decode, follow a Hello and fit the
 * peer's rates before handle passes it to the method for its request. Peers point into rooms owned
 * by rooms_, so leaveRoom clears the pointer before an empty room is freed. Handlers share now_,
 * read at the pass's first event, and mark lobby lists dirty to be sent at the end of the pass.
 * kick erases the Peer, so its callers must return at once.
 */
#include "server/RoomServer.h"

#include "engine/core/Log.h"
#include "net/protocol/ByteWriter.h"
#include "net/protocol/PacketCodec.h"

#include <algorithm>
#include <ctime>
#include <thread>

namespace zs {

namespace {
// Actor numbers start at 1, so no player's block of ids reaches down into this range. Zero and
// negative ids are not scene objects either, and later lookups in room.objects do not find them.
bool isSceneObject(int32_t id) { return id > 0 && id < kIdsPerActor; }
// Integer division finds the block: with 1000 ids per actor, 3007 would belong to actor 3. Scene
// ids give 0, which no player in a room has.
int32_t actorOfObject(int32_t id) { return id / kIdsPerActor; }
}  // namespace

RoomServer::RoomServer(RoomdOptions options) : options_(std::move(options)) {}

RoomServer::~RoomServer() = default;

bool RoomServer::start() {
    // A few slots beyond the limit let the server tell late peers that it is full.
    if (!transport_.listen(options_.bind, options_.port, options_.maxPeers + 16)) return false;
    transport_.setLimits(options_.maxPeersPerAddress, options_.peerQueueBytes);
    if (transport_.batching())
        logInfo("datagram batching active (recvmmsg/sendmmsg under ENet's socket calls)");
    else
        logWarning("datagram batching inactive: ENet does not call the program's socket functions; "
                   "one datagram per system call");
    return true;
}

// The clock belongs to the calling thread, so both readings of a pass must be taken on the thread
// that runs it. Only the difference between two readings is of use.
double RoomServer::threadCpuSeconds() {
    // Work, not wall time: a pass that the machine interrupted did not cost the server more.
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Seconds since start_ on the steady clock, so a change of the system's time cannot disturb rate
// limits or admission windows.
double RoomServer::now() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

// Only the first poll waits; the rest use a timeout of 0 and drain what is ready. Lobby lists
// follow the events, so ten joins in one pass cost one list per game version, and they come before
// flush so that they leave with this pass.
void RoomServer::pollOnce(uint32_t timeoutMs) {
    TransportEvent ev;
    bool first = true;
    // From before the first poll: reading the socket and ENet's own handling are most of a
    // pass's work, and waiting for the first datagram costs no CPU time.
    double passCpu = threadCpuSeconds();
    while (transport_.poll(ev, first ? timeoutMs : 0)) {
        // Read after the wait, which may have lasted the whole timeout. The rate limiters, refusal
        // notices and admission checks of this pass all use this one value.
        if (first) now_ = now();
        ++eventsInPass_;
        first = false;
        switch (ev.kind) {
            case TransportEvent::Kind::Connected: onConnected(ev.peer); break;
            case TransportEvent::Kind::Disconnected:
                onDisconnected(ev.peer, ev.timedOut, ev.reason);
                break;
            case TransportEvent::Kind::Received: onReceived(ev.peer, ev.data); break;
            default: break;
        }
    }
    sendLobbyUpdates();
    transport_.flush();
    for (const auto& slow : transport_.takeSlowPeers()) {
        // A handler may have dropped this peer earlier in the pass, so it is looked up again
        // instead of being taken as present.
        auto it = peers_.find(slow.peer);
        if (it == peers_.end()) continue;
        kick(it->second, DisconnectReason::SlowReader,
             std::to_string(slow.queuedBytes / 1024) + " KB waiting to be sent (limit " +
                 std::to_string(options_.peerQueueBytes / 1024) + " KB)");
    }
    // first is still true when no event came. Idle passes are reported as well, so the busy window
    // keeps rolling and a closed server can reopen without traffic.
    if (!first) admission_.notePass(now(), threadCpuSeconds() - passCpu);
    else admission_.noteIdle(now());
}

void RoomServer::run(const std::atomic<bool>& stop) {
    // One pass per tick at most: every pass sends each peer with news its own datagram, and
    // datagrams, not bytes, are what the server pays for.
    const auto tick = std::chrono::milliseconds(options_.tickMs);
    auto next = std::chrono::steady_clock::now();
    // Figures for the closing log line: how long passes with traffic take, from the start of
    // the wait for their first datagram (nil under steady load) to the flush, in wall time.
    // Admission control counts the same span in CPU time (Admission.h).
    uint64_t passes = 0, longPasses = 0;
    double busy = 0, longest = 0;
    while (!stop.load()) {
        auto start = std::chrono::steady_clock::now();
        eventsInPass_ = 0;
        pollOnce(10);
        auto done = std::chrono::steady_clock::now();
        // Passes without events are left out; otherwise their wait of up to 10 ms would swamp the
        // average.
        if (eventsInPass_ > 0) {
            double work = std::chrono::duration<double>(done - start).count();
            ++passes;
            busy += work;
            longest = std::max(longest, work);
            if (work > 0.005) ++longPasses;
        }
        // Keeps a steady beat but limits catching up after a stall. With a 10 ms tick and next at
        // 100, a pass done at 103 sleeps until 110. One done at 150 gives max(110, 140) = 140,
        // already past, so the following pass starts at once, yet the four missed ticks are not
        // all made up.
        next = std::max(next + tick, done - tick);
        std::this_thread::sleep_until(next);
    }
    std::vector<uint32_t> ids;
    for (auto& [id, peer] : peers_) ids.push_back(id);
    for (uint32_t id : ids) transport_.disconnect(id, static_cast<uint32_t>(DisconnectReason::Shutdown));
    transport_.flush();
    // Peers hold raw pointers into rooms_, so they go first. leaveRoom is not used here: everyone
    // is being disconnected, so nobody needs to hear who left.
    peers_.clear();
    rooms_.clear();
    // The divisors below are held to at least 1, so a run shorter than a second or without passes
    // neither inflates the rates nor divides by zero.
    double up = now();
    logInfo("zs-roomd served ", up, " s: ", transport_.datagramsSent(), " datagrams sent (",
            uint64_t(double(transport_.datagramsSent()) / std::max(up, 1.0)), "/s), ",
            transport_.datagramsReceived(), " received (",
            uint64_t(double(transport_.datagramsReceived()) / std::max(up, 1.0)), "/s); ", passes,
            " passes, ", busy * 1000 / double(std::max<uint64_t>(passes, 1)), " ms on average, ", longPasses,
            " over 5 ms, longest ", longest * 1000, " ms; ", admission_.refusals(),
            " rooms or joins refused while busy");
    logInfo("zs-roomd stopped");
}

// ---- connections -----------------------------------------------------------------------------

void RoomServer::onConnected(uint32_t id) {
    // A refused peer gets no entry in peers_, and onReceived and onDisconnected ignore ids without
    // one.
    if (peers_.size() >= options_.maxPeers) {
        logWarning("refusing peer ", id, " (", transport_.peerAddress(id), "): server full (",
                   options_.maxPeers, " peers)");
        transport_.disconnect(id, static_cast<uint32_t>(DisconnectReason::ServerFull));
        return;
    }
    Peer& peer = peers_[id];
    peer.id = id;
    // With no burst given, the bucket holds one second's worth: at a messageRate of 100 a new peer
    // may send 100 messages at once, then 100 per second.
    peer.limiter = RateLimiter(options_.messageRate);
    // Bursts of a quarter second's worth, or one packet at most: many peers bursting at once
    // fan out many times that.
    double relayRate = double(options_.relayBytesPerSecond);
    // At 400 KB per second the burst is 100 KB, or the largest client packet if that is bigger.
    // The lower bound matters because RateLimiter::take refuses a cost above the burst however
    // long the bucket has filled, so a packet larger than the burst could never pass.
    double relayBurst = std::max(relayRate / 4, double(kMaxClientPacketBytes));
    peer.relayBytes = RateLimiter(relayRate, relayBurst);
    peer.relayExcess = RateLimiter(relayRate, relayBurst);
}

void RoomServer::onDisconnected(uint32_t id, bool timedOut, uint32_t reason) {
    auto it = peers_.find(id);
    // No entry is a normal case: the peer was refused as surplus or kicked earlier, and its room
    // has already been told.
    if (it == peers_.end()) return;
    Peer& peer = it->second;
    if (!options_.quiet)
        logInfo("peer ", id, " ", timedOut ? "timed out" : "disconnected",
                peer.room ? " from room " + peer.room->name : std::string());
    // Must come before the erase, since leaveRoom works on the Peer and its room pointer.
    if (peer.room) leaveRoom(peer);
    peers_.erase(it);
}

// Ends the connection and removes all the server holds of the peer. The notice is sent before the
// disconnect, and leaveRoom runs while the Peer still exists. Afterwards the caller's reference is
// dead, as is the room if this was its last member.
void RoomServer::kick(Peer& peer, DisconnectReason reason, const std::string& detail) {
    logWarning("dropping peer ", peer.id, " (", transport_.peerAddress(peer.id), "): ",
               disconnectReasonText(reason), ": ", detail);
    // A slow reader's queue is dropped with it, and a notice would wait behind it; a flooder is
    // cut off at once so its datagrams stop costing the server (the reason still reaches it).
    bool now = reason == DisconnectReason::SlowReader || reason == DisconnectReason::Flooding;
    if (!now) {
        Packet notice;
        notice.type = PacketType::Notice;
        notice.text = std::string(disconnectReasonText(reason)) + ": " + detail;
        send(peer.id, notice);
    }
    transport_.disconnect(peer.id, static_cast<uint32_t>(reason), now);
    if (peer.room) leaveRoom(peer);
    peers_.erase(peer.id);
}

// The milder answer beside kick: the peer keeps its connection and its room, and only the request
// is dropped. Silent refusals are counted too, so the next log line shows how many there were.
void RoomServer::refuse(Peer& peer, const std::string& text) {
    ++peer.refused;
    // One notice and one log line per second at most, however hard the peer pushes.
    if (now_ - peer.lastRefusalNotice < 1.0) return;
    peer.lastRefusalNotice = now_;
    logWarning("peer ", peer.id, " refused: ", text, " (", peer.refused, " refused so far)");
    Packet notice;
    notice.type = PacketType::Notice;
    notice.text = text;
    send(peer.id, notice);
}

void RoomServer::send(uint32_t peer, const Packet& packet, Delivery delivery) {
    transport_.send(peer, PacketCodec::encode(packet), delivery);
}

// Sends the room's full flags and properties, not just the change, to every member including the
// master who asked. The lobby is marked as well, because open and visible decide whether the room
// is listed at all.
void RoomServer::announceRoomUpdate(Room& room) {
    Packet updated;
    updated.type = PacketType::RoomUpdated;
    updated.open = room.open;
    updated.visible = room.visible;
    updated.props = room.props;
    broadcast(room, PacketCodec::encode(updated));
    markLobbyDirty(room.gameVersion);
}

void RoomServer::broadcast(Room& room, const std::vector<uint8_t>& bytes, uint32_t except,
                           Delivery delivery) {
    // Large enough for any room: maxPlayers is a uint8_t, so there are at most 255 members. The
    // except argument is a peer id, not an actor number.
    uint32_t ids[256];
    size_t n = 0;
    for (const auto& m : room.members)
        if (m.peer != except && n < std::size(ids)) ids[n++] = m.peer;
    transport_.sendMany({ids, n}, bytes, delivery);
}

void RoomServer::onReceived(uint32_t id, const std::vector<uint8_t>& bytes) {
    auto it = peers_.find(id);
    // Packets of a peer that was kicked earlier in the same pass can still turn up here and are
    // ignored.
    if (it == peers_.end()) return;
    Peer& peer = it->second;
    auto decoded = PacketCodec::decode(bytes, kMaxClientPacketBytes);
    if (!decoded.packet) {
        kick(peer, DisconnectReason::MalformedPacket, decoded.error);
        return;
    }
    Packet& p = *decoded.packet;
    // This relies on the order of PacketType: Welcome and everything after it come from the
    // server. A new client packet type has to be placed before Welcome, or sending it gets the
    // client kicked.
    if (static_cast<uint8_t>(p.type) >= static_cast<uint8_t>(PacketType::Welcome)) {
        kick(peer, DisconnectReason::MalformedPacket,
             std::string("server packet ") + packetTypeName(p.type) + " from a client");
        return;
    }
    // Handled ahead of the rate limiter, so Hello costs no token. A peer becomes welcomed only
    // after its protocol and game version pass, and until then any other client packet is a breach
    // of order.
    if (p.type == PacketType::Hello) {
        if (peer.welcomed) {
            kick(peer, DisconnectReason::OutOfOrder, "second Hello");
            return;
        }
        if (p.protocolVersion != kProtocolVersion) {
            kick(peer, DisconnectReason::ProtocolVersion,
                 "client speaks " + std::to_string(p.protocolVersion) + ", server " +
                     std::to_string(kProtocolVersion));
            return;
        }
        if (p.gameVersion.empty()) {
            kick(peer, DisconnectReason::MalformedPacket, "empty game version");
            return;
        }
        peer.welcomed = true;
        // Kept for the whole connection: it decides which rooms the peer can find, create or join
        // and which lobby list it gets.
        peer.gameVersion = p.gameVersion;
        peer.name = p.name;
        if (!options_.quiet)
            logInfo("peer ", id, " connected from ", transport_.peerAddress(id), " (game ",
                    p.gameVersion, ")");
        Packet welcome;
        welcome.type = PacketType::Welcome;
        // Here the field carries the connection's peer id. The actor number within a room is given
        // later, by joinRoom.
        welcome.actor = static_cast<int32_t>(id);
        welcome.text = "zs-roomd protocol " + std::to_string(kProtocolVersion);
        send(id, welcome);
        return;
    }
    if (!peer.welcomed) {
        kick(peer, DisconnectReason::OutOfOrder,
             std::string(packetTypeName(p.type)) + " before Hello");
        return;
    }
    // Applies to every packet type after Hello, so even a LeaveRoom is dropped when the peer is
    // over its rate.
    if (!peer.limiter.take(now_)) {
        refuse(peer, "message rate limit (" + std::to_string(int(options_.messageRate)) +
                         " per second) exceeded; messages dropped");
        return;
    }
    // Every message is sent on to up to all of the room, so large ones within the message rate
    // could still outrun what the server and its readers carry. A peer that goes on sending at
    // more than twice the rate is dropped: even reading and refusing its datagrams would crowd
    // out the others'.
    bool relayed = p.type == PacketType::Rpc || p.type == PacketType::Instantiate;
    // relayExcess is charged only for what relayBytes turned down. With 100 KB in each bucket, 10
    // KB messages arriving in one pass go like this: ten are relayed, ten are refused, and the
    // twenty-first finds both buckets empty and gets the peer dropped.
    if (relayed && !peer.relayBytes.take(now_, double(bytes.size()))) {
        if (!peer.relayExcess.take(now_, double(bytes.size())))
            return kick(peer, DisconnectReason::Flooding,
                        "messages far past the relay byte rate (" +
                            std::to_string(options_.relayBytesPerSecond / 1024) + " KB per second)");
        refuse(peer, "relay byte rate limit (" + std::to_string(options_.relayBytesPerSecond / 1024) +
                         " KB per second) exceeded; messages dropped");
        return;
    }
    handle(peer, p);
}

// ---- requests --------------------------------------------------------------------------------

void RoomServer::handle(Peer& peer, Packet& p) {
    bool inRoom = peer.room != nullptr;
    // Kicks the peer, so neither peer nor its room may be touched afterwards; each use is
    // therefore a return.
    auto outOfOrder = [&](const char* why) {
        kick(peer, DisconnectReason::OutOfOrder, std::string(packetTypeName(p.type)) + " " + why);
    };
    switch (p.type) {
        case PacketType::JoinLobby: {
            if (inRoom) return outOfOrder("while in a room");
            // From now on sendLobbyUpdates includes this peer. The current list is sent right
            // away, as updates otherwise go out only when something changes.
            peer.inLobby = true;
            Packet joined;
            joined.type = PacketType::LobbyJoined;
            send(peer.id, joined);
            sendRoomList(peer);
            return;
        }
        case PacketType::LeaveLobby: peer.inLobby = false; return;
        case PacketType::CreateRoom:
            if (inRoom) return outOfOrder("while in a room");
            return createRoom(peer, p);
        case PacketType::JoinRoom: {
            if (inRoom) return outOfOrder("while in a room");
            Packet failed;
            failed.type = PacketType::JoinFailed;
            // A room of another game version is reported as not existing. Admission is asked last,
            // so a join that would fail anyway is not counted as refused for load.
            Room* room = findRoom(peer.gameVersion, p.name);
            if (!room) failed.text = "room " + p.name + " does not exist";
            else if (!room->open) failed.text = "room " + p.name + " is closed";
            else if (room->full()) failed.text = "room " + p.name + " is full";
            else if (room->nextActor > kMaxActorNumber) failed.text = "room " + p.name + " has no player numbers left";
            else failed.text = admission_.refusal(now_, peers_.size());
            if (!failed.text.empty()) return send(peer.id, failed);
            return joinRoom(peer, *room, false);
        }
        case PacketType::JoinRandom:
            if (inRoom) return outOfOrder("while in a room");
            return joinRandom(peer);
        case PacketType::LeaveRoom: {
            if (!inRoom) return outOfOrder("outside a room");
            // Takes the peer out of the members before the others are told, so of this exchange
            // the leaver gets only LeftRoom.
            leaveRoom(peer);
            Packet left;
            left.type = PacketType::LeftRoom;
            send(peer.id, left);
            return;
        }
        case PacketType::SetRoomFlags: {
            if (!inRoom) return outOfOrder("outside a room");
            Room& room = *peer.room;
            if (room.master != peer.actor) return refuse(peer, "only the master changes the room's flags");
            room.open = p.open;
            room.visible = p.visible;
            return announceRoomUpdate(room);
        }
        case PacketType::SetRoomProps: {
            if (!inRoom) return outOfOrder("outside a room");
            Room& room = *peer.room;
            if (room.master != peer.actor) return refuse(peer, "only the master changes the room's properties");
            // Changes go into a copy, so an empty key, too many properties or an oversized lobby
            // listing leaves the room as it was, with no half-applied update.
            NetProperties merged = room.props;
            for (auto& [key, value] : p.props) {
                if (key.empty()) return kick(peer, DisconnectReason::MalformedPacket, "empty property key");
                setProperty(merged, key, value);
            }
            if (merged.size() > kMaxRoomProperties)
                return refuse(peer, "a room holds at most " + std::to_string(kMaxRoomProperties) + " properties");
            if (auto why = lobbyPropsTooLarge(merged, room.lobbyKeys); !why.empty()) return refuse(peer, why);
            room.props = std::move(merged);
            return announceRoomUpdate(room);
        }
        case PacketType::Rpc:
            if (!inRoom) return outOfOrder("outside a room");
            return relayRpc(peer, p);
        case PacketType::Instantiate:
            if (!inRoom) return outOfOrder("outside a room");
            return instantiate(peer, p);
        case PacketType::Destroy:
            if (!inRoom) return outOfOrder("outside a room");
            return destroyObject(peer, p.objectId);
        case PacketType::Stream:
            // Streams travel unordered with the requests, so one may trail a leave: drop it.
            if (inRoom) relayStream(peer, p);
            return;
        default: return;
    }
}

// A name is unique only within its game version, so two versions may each have a room called
// "arena". The pointer stays good while rooms_ grows, because the vector holds unique_ptrs, and
// ends with removeRoom.
Room* RoomServer::findRoom(const std::string& gameVersion, const std::string& name) {
    for (auto& room : rooms_)
        if (room->name == name && room->gameVersion == gameVersion) return room.get();
    return nullptr;
}

void RoomServer::createRoom(Peer& peer, Packet& p) {
    Packet failed;
    failed.type = PacketType::CreateFailed;
    if (p.name.empty()) failed.text = "a room needs a name";
    else if (findRoom(peer.gameVersion, p.name)) failed.text = "a room named " + p.name + " exists";
    else if (rooms_.size() >= options_.maxRooms)
        failed.text = "server room limit reached (" + std::to_string(options_.maxRooms) + " rooms)";
    // Runs even when a reason to refuse is already known: an empty key is a malformed packet and
    // costs the connection, whereas the other failures only get a CreateFailed.
    for (const auto& [key, value] : p.props)
        if (key.empty()) return kick(peer, DisconnectReason::MalformedPacket, "empty property key");
    // The remaining checks run only while no reason has been found, so the client gets the first
    // one. Admission comes last and counts only requests that were otherwise acceptable.
    if (failed.text.empty()) failed.text = lobbyPropsTooLarge(p.props, p.lobbyKeys);
    if (failed.text.empty()) failed.text = admission_.refusal(now_, peers_.size());
    if (!failed.text.empty()) return send(peer.id, failed);
    auto room = std::make_unique<Room>();
    room->name = p.name;
    room->gameVersion = peer.gameVersion;
    // A room asking for more players than the server allows gets the server's most.
    room->maxPlayers = static_cast<uint8_t>(p.maxPlayers == 0 ? std::min(4, options_.maxPlayers)
                                                              : std::min<int>(p.maxPlayers, options_.maxPlayers));
    // Set before anyone joins, because a new RoomBuffer starts with limits of SIZE_MAX.
    room->buffer.setLimits(options_.bufferMessages, options_.bufferBytes);
    room->open = p.open;
    room->visible = p.visible;
    for (auto& [key, value] : p.props) setProperty(room->props, key, std::move(value));
    room->lobbyKeys = std::move(p.lobbyKeys);
    // Still valid after the move below: the unique_ptr changes place, the Room it owns does not.
    Room& r = *room;
    rooms_.push_back(std::move(room));
    if (!options_.quiet)
        logInfo("room ", r.name, " created by peer ", peer.id, " (game ", r.gameVersion, ", ",
                int(r.maxPlayers), " players)");
    joinRoom(peer, r, true);
}

void RoomServer::joinRandom(Peer& peer) {
    // Asked before the search, so a busy server says so even when there is no room to join.
    if (auto busy = admission_.refusal(now_, peers_.size()); !busy.empty()) {
        Packet failed;
        failed.type = PacketType::JoinFailed;
        failed.text = busy;
        return send(peer.id, failed);
    }
    std::vector<Room*> candidates;
    for (auto& room : rooms_)
        if (room->gameVersion == peer.gameVersion && room->open && room->visible && !room->full() &&
            room->nextActor <= kMaxActorNumber)
            candidates.push_back(room.get());
    if (candidates.empty()) {
        Packet failed;
        failed.type = PacketType::JoinFailed;
        failed.text = "no open room to join";
        return send(peer.id, failed);
    }
    // Both ends of the range are included, hence size minus one. The empty case has to return
    // first, since 0 - 1 would wrap to a huge index.
    std::uniform_int_distribution<size_t> pick(0, candidates.size() - 1);
    joinRoom(peer, *candidates[pick(random_)], false);
}

void RoomServer::joinRoom(Peer& peer, Room& room, bool created) {
    // Callers have already checked space and admission; nothing from here on refuses. A room's
    // creator counts towards the paced admissions like any other player.
    admission_.noteAdmitted(now_);
    // Numbers only go up and are not reused within a room, so a later player cannot get the id
    // block of one who left.
    int32_t actor = room.nextActor++;
    peer.room = &room;
    peer.actor = actor;
    peer.inLobby = false;
    room.members.push_back({peer.id, actor, peer.name});
    // 0 means no master yet, so the first player in, the room's creator, takes the role.
    if (room.master == 0) room.master = actor;

    Packet joined;
    joined.type = PacketType::RoomJoined;
    joined.created = created;
    joined.name = room.name;
    joined.actor = actor;
    joined.master = room.master;
    joined.maxPlayers = room.maxPlayers;
    joined.open = room.open;
    joined.visible = room.visible;
    joined.props = room.props;
    joined.lobbyKeys = room.lobbyKeys;
    // The newcomer is already in members, so it finds itself in this list, in join order.
    for (const auto& m : room.members) joined.players.push_back({m.actor, m.name});
    send(peer.id, joined);

    Packet entered;
    entered.type = PacketType::PlayerEntered;
    entered.players.push_back({actor, peer.name});
    broadcast(room, PacketCodec::encode(entered), peer.id);

    // The stored bytes are the packets sent earlier, so nothing is encoded again. They follow
    // RoomJoined, and an object's creation comes before the messages on it: relayRpc accepts those
    // only once the object exists, and replaced messages move to the end.
    room.buffer.forEach([&](const std::vector<uint8_t>& bytes) {
        transport_.send(peer.id, bytes, Delivery::Reliable);
    });
    markLobbyDirty(room.gameVersion);
}

void RoomServer::leaveRoom(Peer& peer) {
    Room& room = *peer.room;
    int32_t actor = peer.actor;
    // Cleared together with the member entry before anything is sent, so the broadcasts below
    // reach only those who stay.
    peer.room = nullptr;
    peer.actor = 0;
    std::erase_if(room.members, [&](const Room::Member& m) { return m.peer == peer.id; });
    // Has to precede removeRoom, which would free the gameVersion read here.
    markLobbyDirty(room.gameVersion);
    if (room.members.empty()) {
        if (!options_.quiet) logInfo("room ", room.name, " closed (last player left)");
        // Frees the room with its objects and buffer. The room reference is dangling from here, so
        // the method must return.
        removeRoom(&room);
        return;
    }
    // The leaver's objects go with it, on every peer and out of the buffer.
    std::vector<int32_t> owned;
    for (const auto& [id, obj] : room.objects)
        if (obj.owner == actor) owned.push_back(id);
    // The map has no defined order and cannot be erased from while the loop above walks it, so ids
    // are collected first and then removed in ascending order.
    std::sort(owned.begin(), owned.end());
    for (int32_t id : owned) {
        room.objects.erase(id);
        // Drops everything buffered on this object, whoever sent it. Messages the leaver buffered
        // on scene objects or on other players' objects stay for later joiners.
        room.buffer.removeObject(id);
        Packet destroyed;
        destroyed.type = PacketType::DestroyEvent;
        destroyed.objectId = id;
        broadcast(room, PacketCodec::encode(destroyed));
    }
    Packet left;
    left.type = PacketType::PlayerLeft;
    left.actor = actor;
    broadcast(room, PacketCodec::encode(left));
    if (room.master == actor) {
        // Members are in join order, so the longest-present player takes over: when master 2
        // leaves players 3 and 5, it is 3. The list cannot be empty here.
        room.master = room.members.front().actor;
        Packet changed;
        changed.type = PacketType::MasterChanged;
        changed.master = room.master;
        broadcast(room, PacketCodec::encode(changed));
    }
}

// Destroys the Room, so no Peer may still point to it; leaveRoom calls this only once the last
// member is out.
void RoomServer::removeRoom(Room* room) {
    std::erase_if(rooms_, [&](const std::unique_ptr<Room>& r) { return r.get() == room; });
}

// ---- messages, objects, streams ----------------------------------------------------------------

void RoomServer::relayRpc(Peer& peer, Packet& p) {
    Room& room = *peer.room;
    if (p.name.empty()) return kick(peer, DisconnectReason::MalformedPacket, "message without a name");
    // Scene objects have no entry in room.objects and count as alive until recorded as destroyed.
    // Player objects must be listed.
    bool known = isSceneObject(p.objectId) ? !room.destroyedSceneObjects.count(p.objectId)
                                            : room.objects.count(p.objectId) > 0;
    // A message may trail its object's destruction; it has no receiver any more.
    if (!known) return;
    Packet event;
    event.type = PacketType::RpcEvent;
    event.actor = peer.actor;
    event.objectId = p.objectId;
    event.name = std::move(p.name);
    event.args = std::move(p.args);
    // One encoding serves both the sending and the buffer, which shares ownership and keeps the
    // bytes after this call.
    auto bytes = std::make_shared<const std::vector<uint8_t>>(PacketCodec::encode(event));
    switch (p.target) {
        case RpcTarget::All: broadcast(room, *bytes); break;
        case RpcTarget::Others: broadcast(room, *bytes, peer.id); break;
        // The sender is not left out: a master that addresses the master gets its own message
        // back.
        case RpcTarget::MasterClient: {
            if (const Room::Member* m = room.member(room.master))
                transport_.send(m->peer, *bytes, Delivery::Reliable);
            break;
        }
        case RpcTarget::AllBuffered:
        case RpcTarget::OthersBuffered:
            // Stored before it is sent. If the buffer is full nobody gets the message, so present
            // players and later joiners do not drift apart. The name comes from event, since
            // p.name has been moved from.
            if (!room.buffer.add(p.objectId, event.name, peer.actor, bytes))
                return refuse(peer, bufferFull(room, "buffered message " + event.name));
            broadcast(room, *bytes, p.target == RpcTarget::OthersBuffered ? peer.id : 0);
            break;
        default: break;
    }
}

void RoomServer::instantiate(Peer& peer, Packet& p) {
    Room& room = *peer.room;
    if (p.name.empty()) return kick(peer, DisconnectReason::MalformedPacket, "creation without a template");
    // The client chooses the id, so it must lie in the sender's own block. With 1000 ids per
    // actor, player 3 may use 3001 to 3999; 3000 is refused.
    if (actorOfObject(p.objectId) != peer.actor || p.objectId % kIdsPerActor == 0)
        return refuse(peer, "object id " + std::to_string(p.objectId) + " is not in the block of player " +
                                std::to_string(peer.actor));
    if (room.objects.count(p.objectId))
        return refuse(peer, "object id " + std::to_string(p.objectId) + " is in use");
    Packet event;
    event.type = PacketType::InstantiateEvent;
    event.actor = peer.actor;
    event.objectId = p.objectId;
    event.name = std::move(p.name);
    event.pos = p.pos;
    event.rot = p.rot;
    event.group = p.group;
    event.args = std::move(p.args);
    auto bytes = std::make_shared<const std::vector<uint8_t>>(PacketCodec::encode(event));
    // An empty name with sender 0 keeps the creation's entry apart from messages, which have a
    // name and an actor of at least 1. Adding it first means a full buffer leaves no object
    // behind.
    if (!room.buffer.add(p.objectId, std::string(), 0, bytes))
        return refuse(peer, bufferFull(room, "creation of " + event.name));
    room.objects[p.objectId] = {peer.actor};
    broadcast(room, *bytes, peer.id);
}

void RoomServer::destroyObject(Peer& peer, int32_t objectId) {
    Room& room = *peer.room;
    bool isMaster = room.master == peer.actor;
    if (isSceneObject(objectId)) {
        // Tested before the master check, so a repeated destruction is ignored without a notice,
        // whoever sends it.
        if (room.destroyedSceneObjects.count(objectId)) return;
        if (!isMaster) return refuse(peer, "only the master destroys scene object " + std::to_string(objectId));
        // Tested before anything changes, because the destruction has to be kept for later
        // joiners. A refusal leaves the object alive for everyone.
        if (room.buffer.size() >= options_.bufferMessages || room.buffer.bytes() + 16 > options_.bufferBytes)
            return refuse(peer, bufferFull(room, "destruction of scene object " + std::to_string(objectId)));
        room.destroyedSceneObjects.insert(objectId);
    } else {
        auto it = room.objects.find(objectId);
        if (it == room.objects.end()) return;  // gone already (its owner left, or twice)
        if (it->second.owner != peer.actor && !isMaster)
            return refuse(peer, "object " + std::to_string(objectId) + " belongs to player " +
                                    std::to_string(it->second.owner));
        room.objects.erase(it);
    }
    // For a player's object this removes the creation too, so later joiners never hear of it. For
    // a scene object it must run before the destruction is buffered under the same id, or it would
    // remove that as well.
    room.buffer.removeObject(objectId);
    Packet event;
    event.type = PacketType::DestroyEvent;
    event.objectId = objectId;
    auto bytes = std::make_shared<const std::vector<uint8_t>>(PacketCodec::encode(event));
    broadcast(room, *bytes, peer.id);
    // Later joiners load the scene object from their level, so they must hear it is gone.
    if (isSceneObject(objectId)) room.buffer.add(objectId, std::string(), -1, bytes);
}

void RoomServer::relayStream(Peer& peer, Packet& p) {
    Room& room = *peer.room;
    bool isMaster = room.master == peer.actor;
    // Set for another player's live object, or for any scene object when the sender is not the
    // master. An unknown object does not set it, as that can be mere timing.
    bool foreign = false;
    // Entries are judged one by one: if one of five is foreign, the other four are still relayed.
    std::erase_if(p.streams, [&](const StreamEntry& e) {
        if (isSceneObject(e.objectId)) {
            foreign |= !isMaster;
            return !isMaster || room.destroyedSceneObjects.count(e.objectId) > 0;
        }
        // Streams travel apart from creation and destruction, so one may come just before its
        // object exists or just after it is gone: dropped without a word.
        auto it = room.objects.find(e.objectId);
        if (it == room.objects.end()) return true;
        foreign |= it->second.owner != peer.actor;
        return it->second.owner != peer.actor;
    });
    // Counts once per packet and is only logged. It shares lastRefusalNotice with refuse, so a
    // line here can hold back a notice for up to a second.
    if (foreign) {
        ++peer.refused;
        if (now_ - peer.lastRefusalNotice >= 1.0) {
            peer.lastRefusalNotice = now_;
            logWarning("peer ", peer.id, ": stream for an object it does not own dropped");
        }
    }
    if (p.streams.empty()) return;
    Packet event;
    event.type = PacketType::StreamEvent;
    event.actor = peer.actor;
    event.streams = std::move(p.streams);
    broadcast(room, PacketCodec::encode(event), peer.id, Delivery::Sequenced);
}

// ---- lobby -------------------------------------------------------------------------------------

std::vector<std::vector<uint8_t>> RoomServer::roomListPackets(const std::string& gameVersion) const {
    // Parts of at most kRoomListPartBytes: RoomListPart for all but the last, RoomList for the
    // last, so a list that fits one packet goes out exactly as before.
    std::vector<std::vector<uint8_t>> out;
    Packet part;
    part.type = PacketType::RoomListPart;
    size_t bytes = 3;
    for (const auto& room : rooms_) {
        if (room->gameVersion != gameVersion || !room->open || !room->visible) continue;
        RoomInfo info{room->name, static_cast<int32_t>(room->members.size()), room->maxPlayers, room->open,
                      room->lobbyProps()};
        // This encoding only measures the properties; the packet itself is encoded later from
        // part.
        ByteWriter w;
        w.properties(info.props);
        size_t size = 2 + info.name.size() + 9 + w.bytes().size();
        // The part is closed before the room that would overfill it. With a limit of 1000 and
        // sizes 600, 300 and 200, the first two make 903 and the third starts a new part. An empty
        // part is never closed, so an oversized room still goes out, alone.
        if (!part.rooms.empty() && bytes + size > kRoomListPartBytes) {
            out.push_back(PacketCodec::encode(part));
            part.rooms.clear();
            bytes = 3;
        }
        part.rooms.push_back(std::move(info));
        bytes += size;
    }
    // Sent even without rooms, so a lobby whose last room has closed receives an empty list.
    part.type = PacketType::RoomList;
    out.push_back(PacketCodec::encode(part));
    return out;
}

void RoomServer::sendRoomList(const Peer& peer) {
    for (const auto& bytes : roomListPackets(peer.gameVersion)) transport_.send(peer.id, bytes, Delivery::Reliable);
}

void RoomServer::sendLobbyUpdates() {
    if (dirtyLobbies_.empty()) return;
    // Each game version's list is encoded once and shared by its lobby's peers.
    for (const auto& version : dirtyLobbies_) {
        std::vector<uint32_t> ids;
        for (const auto& [id, peer] : peers_)
            if (peer.inLobby && peer.gameVersion == version) ids.push_back(id);
        if (ids.empty()) continue;
        for (const auto& bytes : roomListPackets(version)) transport_.sendMany(ids, bytes, Delivery::Reliable);
    }
    // Versions with nobody in the lobby are cleared too: whoever enters later gets a full list
    // from JoinLobby.
    dirtyLobbies_.clear();
}

// Returns "" when the listing fits. It measures the encoded size of just the properties named in
// keys, the same choice Room::lobbyProps makes; keys without a property add nothing.
std::string RoomServer::lobbyPropsTooLarge(const NetProperties& props, const std::vector<std::string>& keys) {
    NetProperties listed;
    for (const auto& key : keys)
        if (const NetValue* v = findProperty(props, key)) listed.emplace_back(key, *v);
    ByteWriter w;
    w.properties(listed);
    if (w.bytes().size() <= kMaxLobbyPropertyBytes) return {};
    return "lobby-listed properties take " + std::to_string(w.bytes().size()) + " bytes (at most " +
           std::to_string(kMaxLobbyPropertyBytes) + ")";
}

// Sizes are rounded down to whole KB, so 1500 bytes show as 1 KB.
std::string RoomServer::bufferFull(const Room& room, const std::string& what) const {
    return "room buffer full (" + std::to_string(room.buffer.size()) + " messages, " +
           std::to_string(room.buffer.bytes() / 1024) + " KB; at most " + std::to_string(options_.bufferMessages) +
           " messages, " + std::to_string(options_.bufferBytes / 1024) + " KB): " + what + " refused";
}

}  // namespace zs
