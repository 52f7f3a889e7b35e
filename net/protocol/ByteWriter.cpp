/*
 * Turns field values and tagged values into a growing byte vector, least significant byte first.
 * The multi-byte writers all come down to u8, while string appends its characters in one block.
 * Composite writers call the simpler ones, and value, array and properties call each other, so
 * nested arrays are written depth first. Sizes are not checked here.
 */
#include "net/protocol/ByteWriter.h"

#include <cstring>

namespace zs {

void ByteWriter::u16(uint16_t v) {
    u8(static_cast<uint8_t>(v));
    u8(static_cast<uint8_t>(v >> 8));
}

// Low byte first whatever the host's byte order: 0x12345678 becomes 78 56 34 12.
void ByteWriter::u32(uint32_t v) {
    for (int i = 0; i < 4; ++i) u8(static_cast<uint8_t>(v >> (8 * i)));
}

void ByteWriter::f32(float v) {
    uint32_t bits;
    // Copies the bit pattern rather than converting the number, so 1.0f goes out as 0x3F800000.
    std::memcpy(&bits, &v, 4);
    u32(bits);
}

void ByteWriter::string(std::string_view s) {
    // The prefix has 16 bits, so s must be at most 65535 bytes long for a reader to find its end.
    u16(static_cast<uint16_t>(s.size()));
    bytes_.insert(bytes_.end(), s.begin(), s.end());
}

void ByteWriter::vec3(const Vec3& v) {
    f32(v.x);
    f32(v.y);
    f32(v.z);
}

void ByteWriter::quat(const Quat& q) {
    f32(q.x);
    f32(q.y);
    f32(q.z);
    f32(q.w);
}

void ByteWriter::value(const NetValue& v) {
    u8(static_cast<uint8_t>(v.type()));
    std::visit(
        [this](const auto& x) {
            using T = std::decay_t<decltype(x)>;
            // Null has no payload; its tag alone is the whole value.
            if constexpr (std::is_same_v<T, std::monostate>) {
            } else if constexpr (std::is_same_v<T, bool>) boolean(x);
            else if constexpr (std::is_same_v<T, int32_t>) i32(x);
            else if constexpr (std::is_same_v<T, float>) f32(x);
            else if constexpr (std::is_same_v<T, std::string>) string(x);
            else if constexpr (std::is_same_v<T, Vec3>) vec3(x);
            else if constexpr (std::is_same_v<T, Quat>) quat(x);
            else if constexpr (std::is_same_v<T, NetArray>) array(x);
            else {
                // Typed arrays carry one tag for the whole array and bare elements: two ints take
                // 1 + 2 + 8 = 11 bytes, against 13 as a NetArray, whose elements each have a tag.
                u16(static_cast<uint16_t>(x.size()));
                for (const auto& e : x) {
                    using E = std::decay_t<decltype(e)>;
                    if constexpr (std::is_same_v<E, int32_t>) i32(e);
                    else if constexpr (std::is_same_v<E, float>) f32(e);
                    else if constexpr (std::is_same_v<E, std::string>) string(e);
                    else if constexpr (std::is_same_v<E, Vec3>) vec3(e);
                    else if constexpr (std::is_same_v<E, Quat>) quat(e);
                    else boolean(static_cast<bool>(e));  // vector<bool> proxies
                }
            }
        },
        static_cast<const NetValueData&>(v));
}

void ByteWriter::array(const NetArray& values) {
    u16(static_cast<uint16_t>(values.size()));
    for (const auto& v : values) value(v);
}

void ByteWriter::properties(const NetProperties& props) {
    u16(static_cast<uint16_t>(props.size()));
    for (const auto& [key, v] : props) {
        string(key);
        value(v);
    }
}

}  // namespace zs
