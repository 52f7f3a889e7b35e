// Reads the fields that RecordWriter wrote, from bytes that may come from a peer: every read is
// bounds-checked, and the first failure sticks (later reads return zeros), so a decoder reads
// all its fields and checks ok() once.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zs {

class RecordReader {
public:
    explicit RecordReader(std::string_view bytes) : bytes_(bytes) {}

    uint8_t readU8() {
        if (!take(1)) return 0;
        return static_cast<uint8_t>(bytes_[pos_ - 1]);
    }
    /// Accepts only 0 and 1; anything else fails the reader.
    bool readBool() {
        const uint8_t v = readU8();
        if (v > 1) ok_ = false;
        return v == 1;
    }
    uint32_t readU32() {
        if (!take(4)) return 0;
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(static_cast<unsigned char>(bytes_[pos_ - 4 + i])) << (8 * i);
        return v;
    }
    int32_t readI32() { return static_cast<int32_t>(readU32()); }
    /// A length-prefixed string of at most `maxBytes` bytes; a longer length fails the reader
    /// before anything is allocated.
    std::string readString(uint32_t maxBytes) {
        const uint32_t n = readU32();
        if (n > maxBytes) ok_ = false;
        if (!ok_ || !take(n)) return {};
        return std::string(bytes_.substr(pos_ - n, n));
    }
    /// True when the next bytes equal `tag`; consumes them. Fails the reader otherwise.
    bool expectRaw(std::string_view tag) {
        if (!take(tag.size()) || bytes_.substr(pos_ - tag.size(), tag.size()) != tag) ok_ = false;
        return ok_;
    }
    /// Marks the input as malformed (a decoder found a value out of range).
    void fail() { ok_ = false; }

    /// No read failed so far.
    bool ok() const { return ok_; }
    /// Every byte was consumed.
    bool atEnd() const { return pos_ == bytes_.size(); }
    /// Bytes not read yet; decoders use it to refuse counts that cannot fit.
    size_t remaining() const { return bytes_.size() - pos_; }

private:
    bool take(size_t n) {
        if (!ok_ || n > bytes_.size() - pos_) {
            ok_ = false;
            return false;
        }
        pos_ += n;
        return true;
    }

    std::string_view bytes_;
    size_t pos_ = 0;
    bool ok_ = true;
};

}  // namespace zs
