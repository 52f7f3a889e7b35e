// Turns packets into bytes and back. Decoding is strict: a packet must have a known type, keep
// every length within the protocol's limits and hold exactly the fields of its type, else it is
// refused with a reason (the server then drops the sender).
#pragma once

#include "net/protocol/Packet.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace zs {

class PacketCodec {
public:
    struct Decoded {
        std::optional<Packet> packet;  ///< empty when refused
        std::string error;             ///< why it was refused
    };

    static std::vector<uint8_t> encode(const Packet& packet);
    /// maxBytes: kMaxClientPacketBytes on the server, kMaxServerPacketBytes on clients.
    static Decoded decode(std::span<const uint8_t> bytes, size_t maxBytes);
    /// Why a value cannot be sent (too long, nested too deep), or "" when it can.
    static std::string checkValue(const NetValue& value, int depth = 0);
};

}  // namespace zs
