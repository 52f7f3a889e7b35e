#include "net/TransportServer.h"

#include "engine/core/Log.h"
#include "net/enet/DatagramBatch.h"
#include "net/enet/EnetSetup.h"
#include "net/protocol/Packet.h"
#include "net/protocol/ProtocolLimits.h"

#include <arpa/inet.h>

#include <algorithm>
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
    impl_->batch->send();
    impl_->drained = false;
}

void TransportServer::disconnect(uint32_t peer, uint32_t reason) {
    auto it = impl_->peers.find(peer);
    if (it == impl_->peers.end()) return;
    enet_host_flush(impl_->host);
    it->second->data = nullptr;
    impl_->forget(it->second);
    enet_peer_disconnect(it->second, reason);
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
