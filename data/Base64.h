// Standard Base64 (RFC 4648 alphabet, '=' padding): the text layer of a saved record.
#pragma once

#include <string>
#include <string_view>

namespace zs {

class Base64 {
public:
    /// The padded Base64 text of `bytes`.
    static std::string encode(std::string_view bytes);
    /// Strict decoding: the length must be a multiple of four, only the alphabet is allowed (no
    /// whitespace), '=' only as one or two final characters, and unused bits must be zero, so
    /// every byte string has exactly one accepted text. Returns false on any defect.
    static bool decode(std::string_view text, std::string& out);
};

}  // namespace zs
