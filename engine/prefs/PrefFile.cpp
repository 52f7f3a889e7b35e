/*
 * Converts between a map of typed values and checksummed text. encode builds the whole text in
 * memory, entries in map order, and hashes it just before adding the closing line. decode walks
 * the lines in the same order and succeeds only at a closing line that matches what it has read so
 * far. Both rely on the escaping helpers, which keep spaces and line breaks out of tokens so that
 * those bytes can act as separators.
 */
#include "engine/prefs/PrefFile.h"

#include <array>
#include <charconv>
#include <cstdio>

namespace zs {
namespace {

// decode compares this as a whole, number and line break included, so a file with another number
// is refused.
constexpr std::string_view kHeader = "zsprefs 1\n";
constexpr std::string_view kEndTag = "end ";

// Entry i is the remainder of the single byte i after eight shifts with the reflected CRC-32
// polynomial, which lets crc32 handle a byte per lookup. Built at compile time.
constexpr std::array<uint32_t, 256> makeCrcTable() {
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1u) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[i] = c;
    }
    return table;
}
constexpr std::array<uint32_t, 256> kCrcTable = makeCrcTable();

// Tokens never hold a space, a line break or another control byte, so a line splits on its
// two spaces alone; backslash starts an escape.
bool needsEscape(unsigned char c) { return c <= 0x20 || c == 0x7f || c == '\\'; }

// The text `a b\` becomes `a\x20b\\`. Bytes from 0x80 up are copied as they are, so UTF-8 text
// stays readable.
void appendEscaped(std::string& out, std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    for (char ch : text) {
        auto c = static_cast<unsigned char>(ch);
        if (c == '\\') {
            out += "\\\\";
        } else if (needsEscape(c)) {
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 0xf];
        } else {
            out += ch;
        }
    }
}

// Upper-case digits are refused as well, since the writer emits lower case and a text may have
// only one spelling.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Strict inverse of appendEscaped: a raw byte that should have been escaped is an error too. On
// false, `out` may hold part of the text.
bool unescape(std::string_view token, std::string& out) {
    out.clear();
    for (size_t i = 0; i < token.size(); ++i) {
        auto c = static_cast<unsigned char>(token[i]);
        if (c != '\\') {
            if (needsEscape(c)) return false;
            out += token[i];
            continue;
        }
        if (i + 1 < token.size() && token[i + 1] == '\\') {
            out += '\\';
            i += 1;
        } else if (i + 3 < token.size() && token[i + 1] == 'x') {
            int hi = hexDigit(token[i + 2]);
            int lo = hexDigit(token[i + 3]);
            if (hi < 0 || lo < 0) return false;
            auto decoded = static_cast<unsigned char>(hi * 16 + lo);
            // Only the bytes the writer escapes may appear escaped: one spelling per text.
            if (!needsEscape(decoded) || decoded == '\\') return false;
            out += static_cast<char>(decoded);
            // Three here plus the loop's own step pass the four characters of `\x20`.
            i += 3;
        } else {
            return false;
        }
    }
    return true;
}

// The number must fill the whole token: "12x", an empty token and a value out of range for T all
// fail. from_chars ignores the locale, so the decimal point is the same everywhere.
template <typename T>
bool parseNumber(std::string_view token, T& value) {
    if (token.empty()) return false;
    const char* end = token.data() + token.size();
    auto [ptr, ec] = std::from_chars(token.data(), end, value);
    return ec == std::errc() && ptr == end;
}

// Leading zeros are kept, so 0x1f gives "0000001f"; decode counts on exactly 8 digits. The ninth
// byte holds the terminator.
std::string hex8(uint32_t value) {
    char buf[9];
    std::snprintf(buf, sizeof buf, "%08x", value);
    return std::string(buf, 8);
}

}  // namespace

uint32_t PrefFile::crc32(std::string_view bytes) {
    uint32_t c = 0xFFFFFFFFu;
    for (char ch : bytes) c = kCrcTable[(c ^ static_cast<unsigned char>(ch)) & 0xffu] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

std::string PrefFile::encode(const Entries& entries) {
    std::string out(kHeader);
    char number[64];
    for (const auto& [key, value] : entries) {
        if (const auto* i = std::get_if<int32_t>(&value)) {
            out += "i ";
            appendEscaped(out, key);
            // to_chars writes no terminator, so the text ends at res.ptr.
            auto res = std::to_chars(number, number + sizeof number, *i);
            out += ' ';
            out.append(number, res.ptr);
        } else if (const auto* f = std::get_if<float>(&value)) {
            out += "f ";
            appendEscaped(out, key);
            auto res = std::to_chars(number, number + sizeof number, *f);
            out += ' ';
            out.append(number, res.ptr);
        } else {
            out += "s ";
            appendEscaped(out, key);
            out += ' ';
            appendEscaped(out, std::get<std::string>(value));
        }
        out += '\n';
    }
    // Taken before the closing line is added: it covers the header and the entries but not itself.
    // decode hashes the same span.
    const uint32_t crc = crc32(out);
    out += kEndTag;
    out += std::to_string(entries.size());
    out += ' ';
    out += hex8(crc);
    out += '\n';
    return out;
}

bool PrefFile::decode(std::string_view text, Entries& out, std::string& why) {
    out.clear();
    auto fail = [&](std::string reason) {
        out.clear();
        why = std::move(reason);
        return false;
    };
    if (!text.starts_with(kHeader)) return fail("missing or unknown header");
    size_t pos = kHeader.size();
    size_t lineNo = 1;
    std::string key, str;
    while (true) {
        ++lineNo;
        const size_t eol = text.find('\n', pos);
        if (eol == std::string_view::npos) return fail("truncated at line " + std::to_string(lineNo));
        const std::string_view line = text.substr(pos, eol - pos);
        const std::string where = " at line " + std::to_string(lineNo);
        // Cannot be confused with an entry, whose second character has to be a space.
        if (line.starts_with(kEndTag)) {
            const std::string_view rest = line.substr(kEndTag.size());
            const size_t space = rest.find(' ');
            size_t count = 0;
            if (space == std::string_view::npos || !parseNumber(rest.substr(0, space), count) ||
                rest.size() - space - 1 != 8)
                return fail("malformed closing line");
            if (count != out.size()) return fail("entry count does not match");
            // `pos` still points at the start of the closing line here, so the hash stops just
            // before it.
            if (rest.substr(space + 1) != hex8(crc32(text.substr(0, pos))))
                return fail("checksum does not match");
            if (eol + 1 != text.size()) return fail("bytes after the closing line");
            return true;
        }
        // Three characters are the least possible: "s" and two spaces is an empty key with an
        // empty string.
        if (line.size() < 3 || line[1] != ' ') return fail("malformed entry" + where);
        // In "i score 42" the split is at 7, giving the key "score" and the token "42". A further
        // space stays in the token, where the parsers below refuse it.
        const size_t split = line.find(' ', 2);
        if (split == std::string_view::npos) return fail("malformed entry" + where);
        if (!unescape(line.substr(2, split - 2), key)) return fail("bad key" + where);
        const std::string_view token = line.substr(split + 1);
        Value value;
        switch (line[0]) {
            case 'i': {
                int32_t i = 0;
                if (!parseNumber(token, i)) return fail("bad integer" + where);
                value = i;
                break;
            }
            case 'f': {
                float f = 0.f;
                if (!parseNumber(token, f)) return fail("bad float" + where);
                value = f;
                break;
            }
            case 's':
                if (!unescape(token, str)) return fail("bad string" + where);
                value = str;
                break;
            default:
                return fail("unknown entry type" + where);
        }
        // emplace leaves an existing entry alone and reports it, which exposes a repeated key.
        if (!out.emplace(key, std::move(value)).second) return fail("duplicate key" + where);
        pos = eol + 1;
    }
}

}  // namespace zs
