// The navmesh cache file's framing, shared by the reader, the writer and the fuzzer:
// magic, version, key, payload, then a checksum of everything before it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace zs::navdetail {

constexpr uint32_t kCacheMagic = 0x564e535a;  // "ZSNV"
constexpr uint32_t kCacheVersion = 1;

/// A fast 64-bit checksum (eight bytes per step) that catches damaged or cut files.
inline uint64_t cacheChecksum(const unsigned char* p, size_t n) {
    uint64_t h = 1469598103934665603ull ^ n;
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t w;
        std::memcpy(&w, p + i, 8);
        h = (h ^ w) * 0x9e3779b97f4a7c15ull;
        h ^= h >> 29;
    }
    for (; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
    return h ^ (h >> 32);
}

/// A whole cache file around `payload` (parameters, counts and tiles) for `key`. The tests and the
/// fuzzer use it to hand the reader files that pass the framing checks.
inline std::vector<unsigned char> frameCache(uint64_t key, const unsigned char* payload, size_t n) {
    std::vector<unsigned char> file;
    auto append = [&file](const void* p, size_t k) {
        const auto* bytes = static_cast<const unsigned char*>(p);
        file.insert(file.end(), bytes, bytes + k);
    };
    append(&kCacheMagic, 4);
    append(&kCacheVersion, 4);
    append(&key, 8);
    append(payload, n);
    const uint64_t sum = cacheChecksum(file.data(), file.size());
    append(&sum, 8);
    return file;
}

}  // namespace zs::navdetail
