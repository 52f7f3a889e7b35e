// libFuzzer target: a peer message's arguments as the level session gets them: decoded from a
// packet, turned into handler arguments (a mixed array becomes a list), read as a spawn command.
// Every argument that converts must convert back to the same wire value.
#include "net/ValueConvert.h"
#include "net/protocol/PacketCodec.h"
#include "net/protocol/ProtocolLimits.h"
#include "session/PlayerSpawn.h"

#include <cmath>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto decoded = zs::PacketCodec::decode(std::span<const uint8_t>(data, size), zs::kMaxServerPacketBytes);
    if (!decoded.packet) return 0;
    zs::Packet back = *decoded.packet;
    back.args.clear();
    for (const zs::NetValue& arg : decoded.packet->args) {
        std::string why;
        auto value = zs::toValue(arg, why);
        if (!value) std::abort();  // everything the wire carries has a handler form
        if (const auto* list = value->get<zs::ValueList>())
            if (auto command = zs::PlayerSpawn::readSpawnCommand(*list))
                if (std::fabs(glm::length(glm::vec4(command->rotation.x, command->rotation.y, command->rotation.z,
                                                    command->rotation.w)) - 1.f) > 1e-3f)
                    std::abort();
        auto again = zs::toNetValue(*value, why);
        if (!again) std::abort();
        back.args.push_back(std::move(*again));
    }
    // Compared as bytes: NaN payloads never compare equal as floats.
    if (zs::PacketCodec::encode(back) != zs::PacketCodec::encode(*decoded.packet)) std::abort();
    return 0;
}
