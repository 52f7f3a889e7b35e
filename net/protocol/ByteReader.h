// Reads little-endian fields and typed values from a received packet. Every read is bounds-
// checked; the first problem stops the reader, later reads return defaults, and error() says
// what was wrong, so decoders read straight through and check once at the end.
#pragma once

#include "net/protocol/NetValue.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace zs {

class ByteReader {
public:
    explicit ByteReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

    uint8_t u8();
    uint16_t u16();
    uint32_t u32();
    int32_t i32() { return static_cast<int32_t>(u32()); }
    float f32();
    /// Only 0 and 1 are booleans.
    bool boolean();
    /// A string of at most maxBytes.
    std::string string(size_t maxBytes);
    Vec3 vec3();
    Quat quat();
    NetValue value(int depth = 0);
    NetArray array(size_t maxCount, int depth = 0);
    NetProperties properties(size_t maxCount);

    /// Marks the packet bad (first reason wins).
    void fail(std::string reason);
    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }
    size_t remaining() const { return ok() ? bytes_.size() - pos_ : 0; }
    /// Fails unless every byte was read.
    void expectEnd();

private:
    bool need(size_t n);
    /// An element count that the remaining bytes can hold at minElementBytes each.
    size_t count(size_t maxCount, size_t minElementBytes);

    std::span<const uint8_t> bytes_;
    size_t pos_ = 0;
    std::string error_;
};

}  // namespace zs
