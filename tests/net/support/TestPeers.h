// Protocol-level clients for tests: each records what the server sent it, and waiting on one
// keeps all of them pumped so no connection stalls or times out while another is awaited.
#pragma once

#include "net/RoomConnection.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zs::test {

class TestPeer {
public:
    RoomConnection conn;
    std::vector<Packet> received;
    bool disconnected = false;
    /// A paused peer is not pumped: it reads nothing and acknowledges nothing (a slow reader).
    bool paused = false;
    std::string disconnectReason;

    /// Packets of a type received so far (copies: pumping may grow `received`).
    std::vector<Packet> all(PacketType type) const;
    std::optional<Packet> last(PacketType type) const;
    size_t count(PacketType type) const { return all(type).size(); }
    /// RpcEvents with this name.
    std::vector<Packet> rpcs(const std::string& name) const;
    void clear() { received.clear(); }
};

class TestPeers {
public:
    explicit TestPeers(uint16_t port) : port_(port) {}

    /// Connects a peer and waits for the server's welcome (nullptr on failure).
    TestPeer* connect(const std::string& name, const std::string& gameVersion = "1.5",
                      uint16_t protocolVersion = kProtocolVersion);
    /// Connects without waiting (the welcome or a disconnect follows).
    TestPeer* add(const std::string& name, const std::string& gameVersion = "1.5",
                  uint16_t protocolVersion = kProtocolVersion);
    /// Pumps every peer until `done` holds or `seconds` pass; returns done().
    bool waitUntil(const std::function<bool()>& done, double seconds = 10);
    /// Pumps every peer for `seconds` (letting late packets arrive before checking absence).
    void settle(double seconds = 0.3);
    /// Waits until the peer got a packet of `type`; returns the latest.
    std::optional<Packet> waitFor(TestPeer& peer, PacketType type, double seconds = 10);

    /// Connected peer A creates `room` (lobby-listed props) and waits for the join.
    bool createRoom(TestPeer& peer, const std::string& room, const RoomConnection::RoomOptions& options = {});
    bool joinRoom(TestPeer& peer, const std::string& room);

private:
    void pumpAll();

    uint16_t port_;
    std::vector<std::unique_ptr<TestPeer>> peers_;
};

}  // namespace zs::test
