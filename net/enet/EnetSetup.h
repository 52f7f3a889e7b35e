// Shared ENet settings of both transport sides. Private to net/enet.
#pragma once

#include <enet/enet.h>

#include <algorithm>
#include <cstdint>

namespace zs::enet {

/// Channel 0 carries reliable packets, channel 1 the sequenced object streams.
inline constexpr uint8_t kChannelCount = 2;
/// Peers that stop answering are dropped within this many milliseconds.
inline constexpr uint32_t kTimeoutMinMs = 3000;
inline constexpr uint32_t kTimeoutMaxMs = 6000;
/// A packet resent until its timeout has doubled to this many times the first one marks the
/// peer as gone (once kTimeoutMinMs passed; kTimeoutMaxMs marks it gone anyway).
inline constexpr uint32_t kTimeoutLimit = 32;

/// Reliable packets are resent no sooner than this after they were sent. ENet derives the
/// timeout from the measured round trip, which on loopback or a LAN is a millisecond or two: one
/// busy tick then has the far side resend everything in flight, the resends make the next tick
/// busier still, and peers end up timed out under a load the server carries when calm.
inline constexpr uint32_t kMinRetransmitMs = 100;

/// A client holds acknowledgements-only datagrams this long at most, so that they leave with
/// its next frame's packets instead of on their own (the server reads a quarter as many).
inline constexpr uint32_t kAckHoldMs = 20;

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
    enet_peer_timeout(peer, kTimeoutLimit, kTimeoutMinMs, kTimeoutMaxMs);
    enet_peer_throttle_configure(peer, ENET_PEER_PACKET_THROTTLE_INTERVAL, ENET_PEER_PACKET_THROTTLE_SCALE, 0);
}

/// Keeps the peer's next retransmission timeout (round trip + 4 x its variance, taken when a
/// reliable packet is first sent) at kMinRetransmitMs or more. ENet moves both figures with
/// every acknowledgement, so this runs before every send.
inline void floorRetransmitTimeout(ENetPeer* peer) {
    if (peer->state != ENET_PEER_STATE_CONNECTED) return;
    if (peer->roundTripTime + 4 * peer->roundTripTimeVariance >= kMinRetransmitMs) return;
    uint32_t rtt = std::min(peer->roundTripTime, kMinRetransmitMs);
    peer->roundTripTimeVariance = (kMinRetransmitMs - rtt + 3) / 4;
}

}  // namespace zs::enet
