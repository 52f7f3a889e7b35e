/*
 * Decodes little-endian values from a byte buffer, moving one shared position forward. The first
 * failure is remembered, and reads after it return zero or empty without advancing, so a caller
 * can read a whole structure and check for an error once at the end. Lengths and counts are
 * checked before memory is reserved for them, and value() and array() call each other up to a
 * depth limit.
 */
#include "net/protocol/ByteReader.h"

#include "net/protocol/ProtocolLimits.h"

#include <cstring>

namespace zs {

bool ByteReader::need(size_t n) {
    if (!ok()) return false;
    // Compares with the bytes left, since pos_ + n could wrap for a huge n; pos_ never exceeds the
    // size.
    if (bytes_.size() - pos_ < n) {
        fail("truncated");
        return false;
    }
    return true;
}

void ByteReader::fail(std::string reason) {
    // The first reason is kept, as it names the actual cause.
    if (error_.empty()) error_ = std::move(reason);
}

// Meant for after the last field: leftover bytes make the packet invalid.
void ByteReader::expectEnd() {
    if (ok() && pos_ != bytes_.size()) fail("trailing bytes");
}

uint8_t ByteReader::u8() {
    if (!need(1)) return 0;
    return bytes_[pos_++];
}

uint16_t ByteReader::u16() {
    if (!need(2)) return 0;
    // Low byte first: bytes 1, 2 give 1 + 2 * 256 = 513.
    uint16_t v = static_cast<uint16_t>(bytes_[pos_] | (bytes_[pos_ + 1] << 8));
    pos_ += 2;
    return v;
}

uint32_t ByteReader::u32() {
    if (!need(4)) return 0;
    uint32_t v = 0;
    // Widened before the shift, as a byte promoted to int could overflow when shifted by 24.
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(bytes_[pos_ + i]) << (8 * i);
    pos_ += 4;
    return v;
}

float ByteReader::f32() {
    uint32_t bits = u32();
    float f;
    // Copies the bit pattern unchanged, so NaN and infinity come through as sent.
    std::memcpy(&f, &bits, 4);
    return f;
}

bool ByteReader::boolean() {
    uint8_t v = u8();
    if (v > 1) fail("bad bool");
    return v == 1;
}

// Two length bytes, then that many bytes of text with no terminator; length 0 is a valid empty
// string.
std::string ByteReader::string(size_t maxBytes) {
    uint16_t n = u16();
    if (n > maxBytes) {
        fail("string too long");
        return {};
    }
    if (!need(n)) return {};
    std::string s(reinterpret_cast<const char*>(bytes_.data() + pos_), n);
    pos_ += n;
    return s;
}

Vec3 ByteReader::vec3() {
    Vec3 v;
    v.x = f32();
    v.y = f32();
    v.z = f32();
    return v;
}

Quat ByteReader::quat() {
    Quat q;
    q.x = f32();
    q.y = f32();
    q.z = f32();
    q.w = f32();
    return q;
}

// minElementBytes is the smallest encoding of one element; a larger figure would refuse valid
// packets. With 12-byte elements, a count of 100 needs 1200 bytes left.
size_t ByteReader::count(size_t maxCount, size_t minElementBytes) {
    uint16_t n = u16();
    if (n > maxCount) {
        fail("array too long");
        return 0;
    }
    // Refuse counts the packet cannot hold before reserving memory for them.
    if (ok() && n * minElementBytes > bytes_.size() - pos_) {
        fail("truncated");
        return 0;
    }
    return ok() ? n : 0;
}

NetValue ByteReader::value(int depth) {
    uint8_t tag = u8();
    // A failed read also yields tag 0, which must not be taken for a type.
    if (!ok()) return {};
    switch (static_cast<NetValueType>(tag)) {
        case NetValueType::Null: return {};
        case NetValueType::Bool: return boolean();
        case NetValueType::Int: return i32();
        case NetValueType::Float: return f32();
        case NetValueType::String: return string(kMaxStringBytes);
        case NetValueType::Vector3: return vec3();
        case NetValueType::Quaternion: return quat();
        case NetValueType::IntArray: {
            std::vector<int32_t> v(count(kMaxArrayLength, 4));
            for (auto& e : v) e = i32();
            return v;
        }
        case NetValueType::FloatArray: {
            std::vector<float> v(count(kMaxArrayLength, 4));
            for (auto& e : v) e = f32();
            return v;
        }
        case NetValueType::BoolArray: {
            std::vector<bool> v(count(kMaxArrayLength, 1));
            for (size_t i = 0; i < v.size(); ++i) v[i] = boolean();
            return v;
        }
        case NetValueType::StringArray: {
            // An empty string still takes its two length bytes.
            std::vector<std::string> v(count(kMaxArrayLength, 2));
            for (auto& e : v) e = string(kMaxStringBytes);
            return v;
        }
        case NetValueType::Vector3Array: {
            std::vector<Vec3> v(count(kMaxArrayLength, 12));
            for (auto& e : v) e = vec3();
            return v;
        }
        case NetValueType::QuaternionArray: {
            std::vector<Quat> v(count(kMaxArrayLength, 16));
            for (auto& e : v) e = quat();
            return v;
        }
        case NetValueType::Array:
            // Bounds the recursion, however deeply the packet nests its arrays.
            if (depth + 1 >= kMaxValueDepth) {
                fail("arrays nested too deep");
                return {};
            }
            return array(kMaxArrayLength, depth + 1);
        default: fail("unknown value type"); return {};
    }
}

NetArray ByteReader::array(size_t maxCount, int depth) {
    // Each element takes at least its tag byte.
    NetArray values(count(maxCount, 1));
    for (auto& v : values) {
        v = value(depth);
        // One bad element empties the whole result, so no half-read array is returned.
        if (!ok()) return {};
    }
    return values;
}

NetProperties ByteReader::properties(size_t maxCount) {
    // Smallest entry: two bytes of key length plus one tag byte.
    NetProperties props(count(maxCount, 3));
    for (auto& [key, v] : props) {
        key = string(kMaxNameBytes);
        // Starts at depth 1, so the property list itself counts as a level.
        v = value(1);
        if (!ok()) return {};
    }
    return props;
}

}  // namespace zs
