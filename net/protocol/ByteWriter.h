// Appends little-endian fields and typed values to a byte buffer: the encoding side of packets.
#pragma once

#include "net/protocol/NetValue.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace zs {

class ByteWriter {
public:
    void u8(uint8_t v) { bytes_.push_back(v); }
    void u16(uint16_t v);
    void u32(uint32_t v);
    void i32(int32_t v) { u32(static_cast<uint32_t>(v)); }
    void f32(float v);
    void boolean(bool v) { u8(v ? 1 : 0); }
    /// Length (u16) then the bytes; the caller keeps within the protocol's limits.
    void string(std::string_view s);
    void vec3(const Vec3& v);
    /// x, y, z, w.
    void quat(const Quat& q);
    /// Tag then payload.
    void value(const NetValue& v);
    void array(const NetArray& values);
    void properties(const NetProperties& props);

    const std::vector<uint8_t>& bytes() const { return bytes_; }
    std::vector<uint8_t> take() { return std::move(bytes_); }

private:
    std::vector<uint8_t> bytes_;
};

}  // namespace zs
