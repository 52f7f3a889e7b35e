// Appends the fields of a saved record to a byte string: fixed-width little-endian integers and
// length-prefixed strings, so the layout is the same on every device.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zs {

class RecordWriter {
public:
    void writeU8(uint8_t value) { bytes_ += static_cast<char>(value); }
    void writeBool(bool value) { writeU8(value ? 1 : 0); }
    void writeU32(uint32_t value) {
        for (int shift = 0; shift < 32; shift += 8) bytes_ += static_cast<char>((value >> shift) & 0xFFu);
    }
    void writeI32(int32_t value) { writeU32(static_cast<uint32_t>(value)); }
    /// A u32 byte length followed by the bytes.
    void writeString(std::string_view text) {
        writeU32(static_cast<uint32_t>(text.size()));
        bytes_ += text;
    }
    /// Raw bytes with no length; for fixed tags.
    void writeRaw(std::string_view bytes) { bytes_ += bytes; }

    /// Everything written so far.
    const std::string& bytes() const { return bytes_; }
    std::string release() { return std::move(bytes_); }

private:
    std::string bytes_;
};

}  // namespace zs
