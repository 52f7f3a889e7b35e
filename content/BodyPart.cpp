#include "content/BodyPart.h"

namespace zs {

uint32_t bodyPartHash(std::string_view objectName) {
    uint32_t h = 2166136261u;
    for (char c : objectName) {
        h ^= static_cast<uint8_t>(c);
        h *= 16777619u;
    }
    return h;
}

std::optional<BodyPart> bodyPartFromName(std::string_view objectName) {
    for (int i = 0; i < kBodyPartCount; ++i)
        if (kBodyPartNames[i] == objectName) return static_cast<BodyPart>(i);
    return std::nullopt;
}

}  // namespace zs
