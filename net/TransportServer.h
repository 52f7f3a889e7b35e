// The listening side of the room transport (UDP with reliable and sequenced channels). Owns the
// socket and the peers; not thread-safe, one thread polls and sends.
#pragma once

#include "net/TransportEvent.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace zs {

class TransportServer {
public:
    TransportServer();
    ~TransportServer();
    TransportServer(const TransportServer&) = delete;
    TransportServer& operator=(const TransportServer&) = delete;

    /// Binds host:port (port 0 picks a free one, see port()); false with a logged error if the
    /// address is taken or invalid.
    bool listen(const std::string& host, uint16_t port, size_t maxPeers);
    /// The bound port.
    uint16_t port() const;
    /// Limits against hostile or slow peers: connections at once from one IP address (pending
    /// handshakes are held lower still: two per socket, 16 per address), and the outgoing data
    /// a peer may have waiting before takeSlowPeers() names it.
    void setLimits(size_t peersPerAddress, size_t queueBytes);
    /// Whether ENet's socket calls reach the datagram batch (checked at listen by a handshake
    /// over loopback); false means one datagram per system call.
    bool batching() const;
    struct SlowPeer {
        uint32_t peer = 0;
        size_t queuedBytes = 0;
    };
    /// Peers whose waiting outgoing data passed the limit since the last call (checked at
    /// flush). The caller drops them with disconnect(peer, reason, true).
    std::vector<SlowPeer> takeSlowPeers();
    /// Waits up to timeoutMs for the next event; false when none came. The socket is read once
    /// between flushes: a tick takes its events until poll() says none, then flushes once, and
    /// every peer gets the tick's packets in one datagram (up to the MTU).
    bool poll(TransportEvent& event, uint32_t timeoutMs);
    /// Queues a packet; sent on the next poll or flush. Unknown peers are ignored.
    void send(uint32_t peer, std::span<const uint8_t> bytes, Delivery delivery);
    /// Queues one packet for several peers (encoded once, shared).
    void sendMany(std::span<const uint32_t> peers, std::span<const uint8_t> bytes, Delivery delivery);
    /// Sends everything queued now.
    void flush();
    /// Closes the peer's connection after flushing what is queued for it (`now`: at once,
    /// dropping what is queued); no Disconnected event follows for it.
    void disconnect(uint32_t peer, uint32_t reason, bool now = false);
    /// "ip:port" of a peer, for log lines.
    std::string peerAddress(uint32_t peer) const;
    /// Bytes sent and received since start, for figures.
    uint64_t bytesSent() const;
    uint64_t bytesReceived() const;
    /// Datagrams sent and received since start (several packets share one), for figures.
    uint64_t datagramsSent() const;
    uint64_t datagramsReceived() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace zs
