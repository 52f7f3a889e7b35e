#include "net/TransportServer.h"

#include "engine/core/Log.h"
#include "net/enet/DatagramBatch.h"
#include "net/enet/EnetSetup.h"
#include "net/protocol/Packet.h"
#include "net/protocol/ProtocolLimits.h"

#include <arpa/inet.h>
#include <enet/protocol.h>
#include <poll.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace zs {

struct TransportServer::Impl {
    ENetHost* host = nullptr;
    uint32_t nextId = 1;
    std::unordered_map<uint32_t, ENetPeer*> peers;
    /// Connected peers, dense, for the per-flush pass over their retransmission timeouts.
    std::vector<ENetPeer*> live;
    /// The socket's reads and writes, batched; a tick's datagrams to one peer leave as one.
    std::unique_ptr<enet::DatagramBatch> batch;
    /// The socket was read since the last flush.
    bool drained = false;
    bool batching = false;

    // Limits against floods and slow readers (see setLimits).
    size_t peersPerAddress = SIZE_MAX;
    size_t queueBytes = SIZE_MAX;
    static constexpr size_t kPendingPerSocket = 2;
    static constexpr size_t kPendingPerAddress = 16;
    /// A handshake not finished within this is abandoned and its slot freed (a real client
    /// answers within a round trip; ENet itself would keep it for its full timeout).
    static constexpr uint32_t kHalfOpenMs = 2000;
    static constexpr uint32_t kCheckEveryMs = 50;
    std::vector<uint32_t> halfOpenSince;  ///< by peer slot; 0: not half-open
    uint32_t lastCheckMs = 0;
    uint64_t refusedConnects = 0, expiredHandshakes = 0;
    uint32_t lastRefusalLogMs = 0;
    std::string lastRefusedFrom;
    std::vector<SlowPeer> slow;

    /// Connection requests past the per-socket and per-address limits are dropped before ENet
    /// gives them a peer slot; everything else (and a request's own retransmissions) passes.
    static bool admit(void* context, const sockaddr_in& from, const uint8_t* data, size_t length) {
        auto& self = *static_cast<Impl*>(context);
        if (length < 2) return true;
        uint16_t field = uint16_t((data[0] << 8) | data[1]);
        if ((field & ENET_PROTOCOL_HEADER_FLAG_COMPRESSED) ||
            (field & ENET_PROTOCOL_MAXIMUM_PEER_ID) != ENET_PROTOCOL_MAXIMUM_PEER_ID)
            return true;
        size_t at = (field & ENET_PROTOCOL_HEADER_FLAG_SENT_TIME) ? 4 : 2;
        if (length < at + sizeof(ENetProtocolConnect) ||
            (data[at] & ENET_PROTOCOL_COMMAND_MASK) != ENET_PROTOCOL_COMMAND_CONNECT)
            return true;  // ENet ignores anything else without a peer id
        enet_uint32 connectID;
        std::memcpy(&connectID, data + at + offsetof(ENetProtocolConnect, connectID), sizeof connectID);
        uint16_t port = ntohs(from.sin_port);
        size_t fromAddress = 0, pendingAddress = 0, pendingSocket = 0;
        for (ENetPeer* p = self.host->peers; p < self.host->peers + self.host->peerCount; ++p) {
            if (p->state == ENET_PEER_STATE_DISCONNECTED || p->address.host != from.sin_addr.s_addr) continue;
            if (p->address.port == port && p->connectID == connectID) return true;
            ++fromAddress;
            if (p->state == ENET_PEER_STATE_ACKNOWLEDGING_CONNECT) {
                ++pendingAddress;
                if (p->address.port == port) ++pendingSocket;
            }
        }
        if (pendingSocket < kPendingPerSocket && pendingAddress < kPendingPerAddress &&
            fromAddress < self.peersPerAddress)
            return true;
        ++self.refusedConnects;
        char ip[INET_ADDRSTRLEN] = "?";
        inet_ntop(AF_INET, &from.sin_addr, ip, sizeof ip);
        self.lastRefusedFrom = ip;
        return false;
    }

    /// Frees the slots of abandoned handshakes, names peers whose outgoing data piled up, and
    /// logs refused connection requests at most once a second.
    void check() {
        uint32_t now = enet_time_get();
        if (now - lastCheckMs < kCheckEveryMs) return;
        lastCheckMs = now;
        halfOpenSince.resize(host->peerCount, 0);
        for (size_t i = 0; i < host->peerCount; ++i) {
            ENetPeer* p = &host->peers[i];
            if (p->state != ENET_PEER_STATE_ACKNOWLEDGING_CONNECT) {
                halfOpenSince[i] = 0;
                continue;
            }
            if (halfOpenSince[i] == 0) halfOpenSince[i] = now | 1;
            else if (now - halfOpenSince[i] > kHalfOpenMs) {
                enet_peer_reset(p);
                halfOpenSince[i] = 0;
                ++expiredHandshakes;
            }
        }
        if (queueBytes != SIZE_MAX)
            for (ENetPeer* p : live) {
                if (enet_list_empty(&p->outgoingCommands) || !p->data) continue;
                // Walks the queue only as far as the limit, so a long queue costs little.
                size_t bytes = p->reliableDataInTransit;
                for (ENetListIterator it = enet_list_begin(&p->outgoingCommands);
                     it != enet_list_end(&p->outgoingCommands) && bytes <= queueBytes; it = enet_list_next(it))
                    bytes += reinterpret_cast<ENetOutgoingCommand*>(it)->fragmentLength + sizeof(ENetProtocolSendReliable);
                if (bytes > queueBytes) slow.push_back({idOf(p), bytes});
            }
        if (refusedConnects > 0 && now - lastRefusalLogMs >= 1000) {
            lastRefusalLogMs = now;
            logWarning("refused ", refusedConnects, " connection requests (latest from ", lastRefusedFrom,
                       "): too many pending or open connections from one address; ", expiredHandshakes,
                       " unfinished handshakes dropped");
            refusedConnects = 0;
            expiredHandshakes = 0;
        }
    }

    /// Checks that ENet's socket calls reach the batch: a throwaway client's handshake must be
    /// read and answered through it. Leaves no peer and nothing queued behind.
    bool probeBatching() {
        ENetAddress self{};
        enet_socket_get_address(host->socket, &self);
        if (self.host == ENET_HOST_ANY) enet_address_set_host(&self, "127.0.0.1");
        ENetHost* client = enet_host_create(nullptr, 1, kChannelCountForProbe, 0, 0);
        if (!client) return false;
        uint64_t read0 = batch->datagramsRead(), queued0 = batch->datagramsQueued();
        enet_host_connect(client, &self, kChannelCountForProbe, 0);
        enet_host_flush(client);
        bool ok = false;
        for (int i = 0; i < 200 && !ok; ++i) {
            pollfd fd{host->socket, POLLIN, 0};
            ::poll(&fd, 1, 5);
            enet_host_service(host, nullptr, 0);
            ok = batch->datagramsRead() > read0 && batch->datagramsQueued() > queued0;
        }
        batch->discard();
        for (ENetPeer* p = host->peers; p < host->peers + host->peerCount; ++p)
            if (p->state != ENET_PEER_STATE_DISCONNECTED) enet_peer_reset(p);
        enet_host_destroy(client);
        return ok;
    }
    static constexpr uint8_t kChannelCountForProbe = 1;

    /// Reads every waiting datagram into the event queue. Servicing without an event takes up
    /// to kPassDatagrams per call and walks every peer twice, so a busy server passes until a
    /// pass comes back short, at most kMaxPasses times so a flood cannot stall the tick.
    void drain() {
        constexpr uint32_t kPassDatagrams = 256;
        constexpr int kMaxPasses = 16;
        for (int pass = 0; pass < kMaxPasses; ++pass) {
            uint32_t before = host->totalReceivedPackets;
            if (enet_host_service(host, nullptr, 0) < 0) break;
            if (host->totalReceivedPackets - before < kPassDatagrams) break;
        }
        drained = true;
    }

    void forget(ENetPeer* peer) {
        auto it = std::find(live.begin(), live.end(), peer);
        if (it == live.end()) return;
        *it = live.back();
        live.pop_back();
    }

    static uint32_t idOf(ENetPeer* peer) {
        return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(peer->data));
    }
};

TransportServer::TransportServer() : impl_(std::make_unique<Impl>()) {}

TransportServer::~TransportServer() {
    if (!impl_->host) return;
    for (auto& [id, peer] : impl_->peers) {
        peer->data = nullptr;
        enet_peer_disconnect_now(peer, static_cast<uint32_t>(DisconnectReason::Shutdown));
    }
    impl_->batch.reset();  // sends the goodbyes
    enet_host_destroy(impl_->host);
}

bool TransportServer::listen(const std::string& host, uint16_t port, size_t maxPeers) {
    enet::ensureInitialised();
    ENetAddress address{};
    if (enet_address_set_host(&address, host.c_str()) != 0) {
        logError("cannot resolve listen address ", host);
        return false;
    }
    address.port = port;
    impl_->host = enet_host_create(&address, maxPeers, enet::kChannelCount, 0, 0);
    if (!impl_->host) {
        logError("cannot listen on ", host, ":", port, " (address in use?)");
        return false;
    }
    // Reassembly of fragmented packets is capped, so a peer cannot make the server buffer much.
    impl_->host->maximumPacketSize = kMaxClientPacketBytes * 2;
    impl_->host->maximumWaitingData = kMaxClientPacketBytes * 64;
    // One socket takes every peer's traffic; a short stall must not overflow the kernel's
    // buffer, or the lost datagrams come back as retransmissions on top of the load.
    enet_socket_set_option(impl_->host->socket, ENET_SOCKOPT_RCVBUF, enet::kServerSocketBuffer);
    enet_socket_set_option(impl_->host->socket, ENET_SOCKOPT_SNDBUF, enet::kServerSocketBuffer);
    impl_->batch = std::make_unique<enet::DatagramBatch>(impl_->host->socket, true);
    impl_->batch->setFilter(&Impl::admit, impl_.get());
    impl_->batching = impl_->probeBatching();
    return true;
}

uint16_t TransportServer::port() const {
    if (!impl_->host) return 0;
    ENetAddress address{};
    enet_socket_get_address(impl_->host->socket, &address);
    return address.port;
}

bool TransportServer::poll(TransportEvent& out, uint32_t timeoutMs) {
    if (!impl_->host) return false;
    ENetEvent ev;
    while (true) {
        // Queued events first, then one drain of the socket per flush. Every service call also
        // sends what is queued, so servicing again while the tick's events are handled would
        // send each peer its relays in several datagrams instead of one at the flush.
        int r = enet_host_check_events(impl_->host, &ev);
        if (r == 0 && !impl_->drained) {
            impl_->drain();
            r = enet_host_check_events(impl_->host, &ev);
        }
        if (r == 0 && timeoutMs > 0) {
            // Idle: what the drain queued (acknowledgements) leaves before the wait; wait for
            // the first datagram, the rest waiting behind it come with the next drain.
            impl_->batch->send();
            r = enet_host_service(impl_->host, &ev, impl_->batch->hasReadAhead() ? 0 : timeoutMs);
            impl_->drained = false;
        }
        if (r <= 0) return false;
        switch (ev.type) {
            case ENET_EVENT_TYPE_CONNECT: {
                uint32_t id = impl_->nextId++;
                ev.peer->data = reinterpret_cast<void*>(static_cast<uintptr_t>(id));
                enet::applyPeerSettings(ev.peer);
                impl_->peers[id] = ev.peer;
                impl_->live.push_back(ev.peer);
                out = {};
                out.kind = TransportEvent::Kind::Connected;
                out.peer = id;
                return true;
            }
            case ENET_EVENT_TYPE_DISCONNECT: {
                uint32_t id = Impl::idOf(ev.peer);
                ev.peer->data = nullptr;
                impl_->forget(ev.peer);
                // Peers we closed ourselves are already forgotten.
                if (id == 0 || !impl_->peers.erase(id)) {
                    timeoutMs = 0;
                    continue;
                }
                out = {};
                out.kind = TransportEvent::Kind::Disconnected;
                out.peer = id;
                out.reason = ev.data;
                // Clients close with kClientCloseData; a silent peer's timeout carries 0.
                out.timedOut = ev.data == 0;
                return true;
            }
            case ENET_EVENT_TYPE_RECEIVE: {
                uint32_t id = Impl::idOf(ev.peer);
                if (id == 0 || !impl_->peers.count(id)) {
                    enet_packet_destroy(ev.packet);
                    timeoutMs = 0;
                    continue;
                }
                // The event's buffer is reused from poll to poll (no allocation per packet).
                out.kind = TransportEvent::Kind::Received;
                out.peer = id;
                out.reason = 0;
                out.timedOut = false;
                out.data.assign(ev.packet->data, ev.packet->data + ev.packet->dataLength);
                enet_packet_destroy(ev.packet);
                return true;
            }
            default: timeoutMs = 0; continue;
        }
    }
}

void TransportServer::send(uint32_t peer, std::span<const uint8_t> bytes, Delivery delivery) {
    auto it = impl_->peers.find(peer);
    if (it == impl_->peers.end()) return;
    bool reliable = delivery == Delivery::Reliable;
    ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(),
                                            reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
    if (enet_peer_send(it->second, reliable ? 0 : 1, packet) != 0) enet_packet_destroy(packet);
}

void TransportServer::sendMany(std::span<const uint32_t> peers, std::span<const uint8_t> bytes,
                               Delivery delivery) {
    if (peers.empty()) return;
    bool reliable = delivery == Delivery::Reliable;
    ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(),
                                            reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
    for (uint32_t id : peers) {
        auto it = impl_->peers.find(id);
        if (it != impl_->peers.end()) enet_peer_send(it->second, reliable ? 0 : 1, packet);
    }
    // ENet frees a shared packet once every queue let go of it; one nobody took is ours.
    if (packet->referenceCount == 0) enet_packet_destroy(packet);
}

void TransportServer::flush() {
    if (!impl_->host) return;
    for (ENetPeer* peer : impl_->live) enet::floorRetransmitTimeout(peer);
    enet_host_flush(impl_->host);
    impl_->check();
    impl_->batch->send();
    impl_->drained = false;
}

void TransportServer::setLimits(size_t peersPerAddress, size_t queueBytes) {
    impl_->peersPerAddress = peersPerAddress;
    impl_->queueBytes = queueBytes;
}

bool TransportServer::batching() const { return impl_->batching; }

std::vector<TransportServer::SlowPeer> TransportServer::takeSlowPeers() {
    std::vector<SlowPeer> out;
    out.swap(impl_->slow);
    return out;
}

void TransportServer::disconnect(uint32_t peer, uint32_t reason, bool now) {
    auto it = impl_->peers.find(peer);
    if (it == impl_->peers.end()) return;
    it->second->data = nullptr;
    impl_->forget(it->second);
    if (now) {
        // Its queue is what must go: one unreliable goodbye, and the slot is free at once.
        enet_peer_disconnect_now(it->second, reason);
    } else {
        enet_host_flush(impl_->host);
        enet_peer_disconnect(it->second, reason);
    }
    impl_->peers.erase(it);
}

std::string TransportServer::peerAddress(uint32_t peer) const {
    auto it = impl_->peers.find(peer);
    if (it == impl_->peers.end()) return "?";
    char ip[64] = "?";
    enet_address_get_host_ip(&it->second->address, ip, sizeof ip);
    return std::string(ip) + ":" + std::to_string(it->second->address.port);
}

uint64_t TransportServer::bytesSent() const { return impl_->host ? impl_->host->totalSentData : 0; }
uint64_t TransportServer::bytesReceived() const {
    return impl_->host ? impl_->host->totalReceivedData : 0;
}
uint64_t TransportServer::datagramsSent() const { return impl_->batch ? impl_->batch->datagramsSent() : 0; }
uint64_t TransportServer::datagramsReceived() const {
    return impl_->batch ? impl_->batch->datagramsRead() : 0;
}

}  // namespace zs
