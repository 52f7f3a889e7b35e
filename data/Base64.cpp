/*
 * Converts bytes to padded Base64 text and back, working on groups of 24 bits held in one integer.
 * Both directions share one alphabet, from which the decoding table is computed at compile time,
 * so the two can't disagree.
 */
#include "data/Base64.h"

#include <array>
#include <cstdint>

namespace zs {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Characters outside the alphabet, '=' included, keep -1, which is how decode recognises them.
constexpr std::array<int8_t, 256> makeDecodeTable() {
    std::array<int8_t, 256> table{};
    for (auto& v : table) v = -1;
    for (int i = 0; i < 64; ++i) table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<int8_t>(i);
    return table;
}
constexpr std::array<int8_t, 256> kDecode = makeDecodeTable();

}  // namespace

std::string Base64::encode(std::string_view bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const uint32_t n = static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])) << 16 |
                           static_cast<uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8 |
                           static_cast<unsigned char>(bytes[i + 2]);
        out += kAlphabet[n >> 18];
        out += kAlphabet[(n >> 12) & 63];
        out += kAlphabet[(n >> 6) & 63];
        out += kAlphabet[n & 63];
    }
    // One or two bytes may remain, and the missing low bits count as zero. The single byte "M"
    // (0x4D) gives the indices 19 and 16, so "TQ==".
    const size_t rest = bytes.size() - i;
    if (rest > 0) {
        uint32_t n = static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])) << 16;
        if (rest == 2) n |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8;
        out += kAlphabet[n >> 18];
        out += kAlphabet[(n >> 12) & 63];
        out += rest == 2 ? kAlphabet[(n >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

// Empty text succeeds with empty output. After a failure `out` may hold the bytes decoded so far,
// so use it only when the result is true. `text` must not view `out`, which is cleared first.
bool Base64::decode(std::string_view text, std::string& out) {
    out.clear();
    if (text.size() % 4 != 0) return false;
    out.reserve(text.size() / 4 * 3);
    for (size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        int pad = 0;
        // Padding is recognised only in the last group; an '=' anywhere else reaches the table and
        // is refused.
        if (last && text[i + 3] == '=') pad = text[i + 2] == '=' ? 2 : 1;
        uint32_t n = 0;
        for (int k = 0; k < 4 - pad; ++k) {
            const int8_t v = kDecode[static_cast<unsigned char>(text[i + k])];
            if (v < 0) return false;
            n |= static_cast<uint32_t>(v) << (18 - 6 * k);
        }
        out += static_cast<char>(n >> 16);
        if (pad == 2) {
            // Bits that no output byte uses must be zero: "TQ==" passes, but "TR==" leaves 0x1000
            // here and is refused.
            if (n & 0xFFFFu) return false;
            break;
        }
        out += static_cast<char>((n >> 8) & 0xFF);
        if (pad == 1) {
            if (n & 0xFFu) return false;
            break;
        }
        out += static_cast<char>(n & 0xFF);
    }
    return true;
}

}  // namespace zs
