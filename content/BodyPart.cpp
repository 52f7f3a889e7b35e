/*
 * Matches an object name to a body part by exact, case-sensitive comparison, and hashes names for
 * matching hits.
 */
#include "content/BodyPart.h"

#include "engine/core/Hash.h"

namespace zs {

uint32_t bodyPartHash(std::string_view objectName) { return fnv1a32(objectName); }

std::optional<BodyPart> bodyPartFromName(std::string_view objectName) {
    for (int i = 0; i < kBodyPartCount; ++i)
        if (kBodyPartNames[i] == objectName) return static_cast<BodyPart>(i);
    return std::nullopt;
}

}  // namespace zs
