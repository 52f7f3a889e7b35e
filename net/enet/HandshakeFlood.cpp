/*
 * Queues a burst of connection requests on one client host, flushes them to loopback, then drops
 * the peers locally.
 */
#include "net/enet/HandshakeFlood.h"

#include "net/enet/EnetSetup.h"

#include <vector>

namespace zs::enet {

struct HandshakeFlood::Impl {
    ENetHost* host = nullptr;
};

HandshakeFlood::HandshakeFlood(int slots) : impl_(std::make_unique<Impl>()) {
    enet_initialize();
    impl_->host = enet_host_create(nullptr, static_cast<size_t>(slots), kChannelCount, 0, 0);
}

HandshakeFlood::~HandshakeFlood() {
    if (impl_->host) enet_host_destroy(impl_->host);
}

bool HandshakeFlood::ok() const { return impl_->host != nullptr; }

int HandshakeFlood::burst(uint16_t port, int count) {
    if (!impl_->host) return 0;
    ENetAddress to{};
    enet_address_set_host(&to, "127.0.0.1");
    to.port = port;
    std::vector<ENetPeer*> sent;
    // A null peer means no slot was free: with 2000 slots, a count of 3000 returns 2000.
    for (int i = 0; i < count; ++i)
        if (ENetPeer* p = enet_host_connect(impl_->host, &to, kChannelCount, 0)) sent.push_back(p);
    enet_host_flush(impl_->host);
    // A reset sends nothing to the server and frees the slot for the next burst.
    for (ENetPeer* p : sent) enet_peer_reset(p);
    return static_cast<int>(sent.size());
}

}  // namespace zs::enet
