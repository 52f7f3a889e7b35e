/*
 * Drives one ENet connection from the client side. connect() only starts the handshake; poll()
 * services the socket, hands out one event per call and is where the connected flag turns true.
 * send() queues a packet that leaves with flush() or a later poll(), and drops it silently while
 * not connected. The outgoing datagrams pass through the batch, so it has to be sent or discarded
 * before the host is destroyed.
 */
#include "net/TransportClient.h"

#include "engine/core/Log.h"
#include "net/enet/DatagramBatch.h"
#include "net/enet/EnetSetup.h"
#include "net/protocol/ProtocolLimits.h"

namespace zs {

struct TransportClient::Impl {
    ENetHost* host = nullptr;
    ENetPeer* peer = nullptr;
    bool connected = false;
    /// Sends, queued between frames: acknowledgements join the next frame's datagram.
    std::unique_ptr<enet::DatagramBatch> batch;

    // Works with nothing open too. The batch goes first because its last send still needs the
    // host's socket.
    void close() {
        batch.reset();  // sends what is queued
        if (host) enet_host_destroy(host);
        host = nullptr;
        peer = nullptr;
        connected = false;
    }
};

TransportClient::TransportClient() : impl_(std::make_unique<Impl>()) {}

TransportClient::~TransportClient() {
    // Only an established connection gets a goodbye. It may still sit in the batch afterwards, and
    // close() sends it.
    if (impl_->peer && impl_->connected) {
        enet_peer_disconnect_now(impl_->peer, enet::kClientCloseData);
    }
    impl_->close();
}

bool TransportClient::connect(const std::string& host, uint16_t port) {
    enet::ensureInitialised();
    impl_->close();
    ENetAddress address{};
    if (enet_address_set_host(&address, host.c_str()) != 0) {
        logError("cannot resolve room server address ", host);
        return false;
    }
    address.port = port;
    impl_->host = enet_host_create(nullptr, 1, enet::kChannelCount, 0, 0);
    if (!impl_->host) {
        Log::error("cannot open a client socket");
        return false;
    }
    // Upper bound on a single incoming packet, fragments included, so a bad length cannot make
    // ENet reserve more.
    impl_->host->maximumPacketSize = kMaxServerPacketBytes * 2;
    impl_->batch = std::make_unique<enet::DatagramBatch>(impl_->host->socket, false);
    impl_->peer = enet_host_connect(impl_->host, &address, enet::kChannelCount, 0);
    if (!impl_->peer) {
        impl_->close();
        return false;
    }
    // True means the request was started, not answered; the outcome arrives through poll() as
    // Connected or Disconnected.
    return true;
}

bool TransportClient::poll(TransportEvent& out, uint32_t timeoutMs) {
    if (!impl_->host) return false;
    // Whatever the service calls below queued leaves when this poll returns, except lone
    // acknowledgements, which wait a little for the next frame's packets.
    struct Release {
        enet::DatagramBatch* batch;
        ~Release() {
            if (batch) batch->sendUnlessOnlyAcks(enet::kAckHoldMs);
        }
    } release{impl_->batch.get()};
    ENetEvent ev;
    while (true) {
        // Queued events first; servicing with an event returns after every received
        // datagram and sends an acknowledgement each time, so read all that is waiting in
        // one pass and acknowledge it in one datagram.
        int r = enet_host_check_events(impl_->host, &ev);
        // Done before servicing, which may send reliable packets and take their timeouts from
        // these figures.
        if (impl_->peer) enet::floorRetransmitTimeout(impl_->peer);
        if (r == 0) {
            if (enet_host_service(impl_->host, nullptr, 0) < 0) return false;
            r = enet_host_check_events(impl_->host, &ev);
        }
        if (r == 0 && timeoutMs > 0) {
            // About to wait: nothing stays queued while the client idles.
            if (impl_->batch) impl_->batch->send();
            r = enet_host_service(impl_->host, &ev, timeoutMs);
        }
        // Zero means nothing arrived in time and a negative value is an ENet error; the caller
        // sees false for both.
        if (r <= 0) return false;
        out = {};
        switch (ev.type) {
            case ENET_EVENT_TYPE_CONNECT:
                enet::applyPeerSettings(impl_->peer);
                impl_->connected = true;
                out.kind = TransportEvent::Kind::Connected;
                return true;
            case ENET_EVENT_TYPE_DISCONNECT:
                out.kind = TransportEvent::Kind::Disconnected;
                out.reason = ev.data;
                // Zero is what ENet reports for a timeout, so a close carrying reason 0 looks the
                // same.
                out.timedOut = ev.data == 0;
                impl_->connected = false;
                // ENet may reuse the slot from here on; the null keeps send(), flush() and
                // disconnect() away from it.
                impl_->peer = nullptr;
                return true;
            case ENET_EVENT_TYPE_RECEIVE:
                out.kind = TransportEvent::Kind::Received;
                // The bytes are copied because the packet is ours to destroy and does not outlive
                // this case.
                out.data.assign(ev.packet->data, ev.packet->data + ev.packet->dataLength);
                enet_packet_destroy(ev.packet);
                return true;
            // Loops again without a timeout, so one poll() waits at most once.
            default: timeoutMs = 0; continue;
        }
    }
}

void TransportClient::send(std::span<const uint8_t> bytes, Delivery delivery) {
    if (!impl_->peer || !impl_->connected) return;
    bool reliable = delivery == Delivery::Reliable;
    ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(),
                                            reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
    // A successful send passes the packet to ENet; after a failure it still belongs to us.
    // Reliable data uses channel 0, the rest channel 1.
    if (enet_peer_send(impl_->peer, reliable ? 0 : 1, packet) != 0) enet_packet_destroy(packet);
}

void TransportClient::flush() {
    if (!impl_->host) return;
    if (impl_->peer) enet::floorRetransmitTimeout(impl_->peer);
    // ENet's flush only hands its datagrams to the batch; the send after it puts them on the wire.
    enet_host_flush(impl_->host);
    if (impl_->batch) impl_->batch->send();
}

void TransportClient::disconnect() {
    if (impl_->peer && impl_->connected) {
        // enet_peer_disconnect_now throws away what is still queued for the peer, so earlier
        // packets are flushed first.
        enet_host_flush(impl_->host);
        enet_peer_disconnect_now(impl_->peer, enet::kClientCloseData);
        enet_host_flush(impl_->host);
    }
    impl_->close();
}

// Leaves without a goodbye. The discard must come before close(), which would otherwise send what
// the batch still holds; the server then notices only by its own timeout.
void TransportClient::abandon() {
    if (impl_->peer) enet_peer_reset(impl_->peer);
    if (impl_->batch) impl_->batch->discard();
    impl_->close();
}

bool TransportClient::connected() const { return impl_->connected; }

}  // namespace zs
