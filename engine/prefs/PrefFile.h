// The preference file's text form: a header line, one escaped entry per line, and a closing line
// with the entry count and a CRC-32 of everything before it, so a truncated or altered file is
// refused as a whole instead of being half read.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <variant>

namespace zs {

class PrefFile {
public:
    /// One stored value; the alternative is the type the key was written with.
    using Value = std::variant<int32_t, float, std::string>;
    /// Every key of a store, ordered by key so equal contents give equal files.
    using Entries = std::map<std::string, Value, std::less<>>;

    /// The complete file text for `entries`. Floats are written in their shortest exact form,
    /// so a value read back is bit-identical (NaN aside, whose payload is not kept).
    static std::string encode(const Entries& entries);
    /// Parses a whole file text. On any defect (bad header, malformed line, unknown escape,
    /// duplicate key, count or checksum mismatch, bytes after the closing line) returns false,
    /// leaves `out` empty and says what was wrong in `why`.
    static bool decode(std::string_view text, Entries& out, std::string& why);
    /// CRC-32 (IEEE, as zlib computes it) of `bytes`.
    static uint32_t crc32(std::string_view bytes);
};

}  // namespace zs
