// Stable 32-bit hash of a text: the same on every run, build and peer, so it can stand for a
// name in data that other devices read (animator state names, body part names, clip seeds).
#pragma once

#include <cstdint>
#include <string_view>

namespace zs {

/// 32-bit FNV-1a.
constexpr uint32_t fnv1a32(std::string_view text) {
    uint32_t h = 2166136261u;
    for (char c : text) {
        h ^= static_cast<uint8_t>(c);
        h *= 16777619u;
    }
    return h;
}

}  // namespace zs
