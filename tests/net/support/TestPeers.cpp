/*
 * Drives several room connections from the test's own thread. Nothing arrives in the background:
 * events reach `received` and `disconnected` just while a wait runs `pumpAll`, after which the
 * wait's condition is checked against them. Each higher-level call sends its request first and
 * then waits for the state or packet that answers it.
 */
#include "tests/net/support/TestPeers.h"

#include <chrono>
#include <thread>

namespace zs::test {

std::vector<Packet> TestPeer::all(PacketType type) const {
    std::vector<Packet> out;
    for (const auto& p : received)
        if (p.type == type) out.push_back(p);
    return out;
}

std::optional<Packet> TestPeer::last(PacketType type) const {
    // Searches from the back, so the newest packet of the type wins.
    for (auto it = received.rbegin(); it != received.rend(); ++it)
        if (it->type == type) return *it;
    return std::nullopt;
}

std::vector<Packet> TestPeer::rpcs(const std::string& name) const {
    std::vector<Packet> out;
    for (const auto& p : received)
        if (p.type == PacketType::RpcEvent && p.name == name) out.push_back(p);
    return out;
}

TestPeer* TestPeers::add(const std::string& name, const std::string& gameVersion,
                         uint16_t protocolVersion) {
    auto peer = std::make_unique<TestPeer>();
    RoomConnection::Settings s;
    s.port = port_;
    s.gameVersion = gameVersion;
    s.playerName = name;
    s.protocolVersion = protocolVersion;
    if (!peer->conn.connect(s)) return nullptr;
    // Peers are held by pointer and are not removed, so the address returned here stays valid as
    // the list grows, until TestPeers is destroyed.
    peers_.push_back(std::move(peer));
    return peers_.back().get();
}

TestPeer* TestPeers::connect(const std::string& name, const std::string& gameVersion,
                             uint16_t protocolVersion) {
    TestPeer* peer = add(name, gameVersion, protocolVersion);
    if (!peer) return nullptr;
    // A disconnect also ends the wait, so a refused peer fails at once rather than after 10 s. It
    // stays in the list and is still pumped.
    if (!waitUntil([&] { return peer->conn.connected() || peer->disconnected; })) return nullptr;
    return peer->conn.connected() ? peer : nullptr;
}

void TestPeers::pumpAll() {
    for (auto& peer : peers_) {
        if (peer->paused) continue;
        RoomConnection::Event ev;
        while (peer->conn.poll(ev, 0)) {
            if (ev.kind == RoomConnection::Event::Kind::Disconnected) {
                peer->disconnected = true;
                peer->disconnectReason = ev.reason;
            } else {
                peer->received.push_back(std::move(ev.packet));
            }
        }
    }
}

// Pumps before checking, and checks before looking at the clock, so even `seconds` = 0 handles
// what is already queued and gives `done` one chance.
bool TestPeers::waitUntil(const std::function<bool()>& done, double seconds) {
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (true) {
        pumpAll();
        if (done()) return true;
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

void TestPeers::settle(double seconds) {
    // The condition is never met, so the full time is spent pumping.
    waitUntil([] { return false; }, seconds);
}

std::optional<Packet> TestPeers::waitFor(TestPeer& peer, PacketType type, double seconds) {
    // A packet received before the call satisfies this at once; call `clear` on the peer first to
    // wait for a new one. On timeout `last` yields nullopt, so the result of the wait isn't
    // needed.
    waitUntil([&] { return peer.last(type).has_value(); }, seconds);
    return peer.last(type);
}

bool TestPeers::createRoom(TestPeer& peer, const std::string& room,
                           const RoomConnection::RoomOptions& options) {
    // Counted before the request so an old failure does not end the wait: with one CreateFailed
    // already recorded, it takes a second to stop. `inRoom` then tells success from refusal.
    size_t failures = peer.count(PacketType::CreateFailed);
    if (!peer.conn.createRoom(room, options)) return false;
    return waitUntil([&] { return peer.conn.inRoom() || peer.count(PacketType::CreateFailed) > failures; }) &&
           peer.conn.inRoom();
}

bool TestPeers::joinRoom(TestPeer& peer, const std::string& room) {
    // The same baseline as in `createRoom`, here for JoinFailed.
    size_t failures = peer.count(PacketType::JoinFailed);
    if (!peer.conn.joinRoom(room)) return false;
    return waitUntil([&] { return peer.conn.inRoom() || peer.count(PacketType::JoinFailed) > failures; }) &&
           peer.conn.inRoom();
}

}  // namespace zs::test
