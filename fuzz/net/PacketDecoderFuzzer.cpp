// libFuzzer target: the room protocol's packet decoder, with the server's and the client's
// size limits. Whatever decodes must encode back to the same bytes.
#include "net/protocol/PacketCodec.h"
#include "net/protocol/ProtocolLimits.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::span<const uint8_t> bytes(data, size);
    for (size_t limit : {zs::kMaxClientPacketBytes, zs::kMaxServerPacketBytes}) {
        auto decoded = zs::PacketCodec::decode(bytes, limit);
        if (!decoded.packet) continue;
        auto again = zs::PacketCodec::encode(*decoded.packet);
        // Floats may hold NaN payloads that compare unequal but encode to the same bits.
        if (again.size() != size || !std::equal(again.begin(), again.end(), data)) std::abort();
        for (const auto& arg : decoded.packet->args) (void)arg.toString();
    }
    return 0;
}
