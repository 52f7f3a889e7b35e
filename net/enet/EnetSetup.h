// Shared ENet settings of both transport sides. Private to net/enet.
#pragma once

#include <enet/enet.h>

#include <cstdint>

namespace zs::enet {

/// Channel 0 carries reliable packets, channel 1 the sequenced object streams.
inline constexpr uint8_t kChannelCount = 2;
/// Peers that stop answering are dropped within this many milliseconds.
inline constexpr uint32_t kTimeoutMinMs = 3000;
inline constexpr uint32_t kTimeoutMaxMs = 6000;

/// Socket buffer of the server (the kernel caps it at net.core.rmem_max / wmem_max).
inline constexpr int kServerSocketBuffer = 8 * 1024 * 1024;

/// Disconnect data of a client that closes on purpose (0 means the link timed out).
inline constexpr uint32_t kClientCloseData = 0xC105ED;

/// Initialises the library once per process (thread-safe).
void ensureInitialised();
/// Applies the timeouts above to a peer, and keeps its send window open: ENet's throttle
/// shrinks the window whenever round trips wobble, and a busy server then walks ever longer
/// queues on every pass until peers time out. Room traffic is small and steady, so the window
/// stays at its full size.
inline void applyPeerSettings(ENetPeer* peer) {
    enet_peer_timeout(peer, 32, kTimeoutMinMs, kTimeoutMaxMs);
    enet_peer_throttle_configure(peer, ENET_PEER_PACKET_THROTTLE_INTERVAL, ENET_PEER_PACKET_THROTTLE_SCALE, 0);
}

}  // namespace zs::enet
