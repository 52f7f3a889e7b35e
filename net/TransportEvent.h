// What a transport reports from one poll: a peer connected, disconnected, or sent a packet.
#pragma once

#include <cstdint>
#include <vector>

namespace zs {

/// How a packet travels. Reliable packets arrive once and in order; sequenced packets may be
/// lost but never arrive older than one already delivered (object streams).
enum class Delivery { Reliable, Sequenced };

struct TransportEvent {
    enum class Kind { None, Connected, Disconnected, Received };
    Kind kind = Kind::None;
    uint32_t peer = 0;            ///< server side: the peer's connection id (never reused)
    uint32_t reason = 0;          ///< Disconnected: the other side's DisconnectReason, if any
    bool timedOut = false;        ///< Disconnected: the link went silent
    std::vector<uint8_t> data;    ///< Received: the packet
};

}  // namespace zs
