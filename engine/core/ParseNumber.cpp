/*
 * Accepts a number only when strtoll or strtod stops at the end of the text without an error, and
 * leaves `out` untouched otherwise.
 */
#include "engine/core/ParseNumber.h"

#include <cerrno>
#include <cstdlib>

namespace zs {

bool parseInt64(const std::string& text, int64_t& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    // The C library sets errno on overflow but does not clear it on success; a stale error would
    // refuse a good number.
    errno = 0;
    long long value = std::strtoll(text.c_str(), &end, 10);
    if (*end != '\0' || errno != 0) return false;
    out = value;
    return true;
}

bool parseDouble(const std::string& text, double& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    double value = std::strtod(text.c_str(), &end);
    if (*end != '\0' || errno != 0) return false;
    out = value;
    return true;
}

std::vector<std::string_view> splitText(std::string_view text, char sep) {
    std::vector<std::string_view> parts;
    for (;;) {
        const size_t cut = text.find(sep);
        parts.push_back(text.substr(0, cut));
        if (cut == std::string_view::npos) return parts;
        // At most text.size(), which substr allows: "a;" ends with an empty part.
        text = text.substr(cut + 1);
    }
}

}  // namespace zs
