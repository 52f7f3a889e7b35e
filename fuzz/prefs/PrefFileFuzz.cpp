// Feeds arbitrary bytes to the preference file parser: a damaged file on disk is outside input.
// Whatever it accepts must encode back to a file that decodes to the same entries.
#include "engine/prefs/PrefFile.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {
bool sameEntries(const zs::PrefFile::Entries& a, const zs::PrefFile::Entries& b) {
    if (a.size() != b.size()) return false;
    for (auto ia = a.begin(), ib = b.begin(); ia != a.end(); ++ia, ++ib) {
        if (ia->first != ib->first || ia->second.index() != ib->second.index()) return false;
        if (auto* f = std::get_if<float>(&ia->second)) {
            float g = std::get<float>(ib->second);
            if (!(std::isnan(*f) && std::isnan(g)) && *f != g) return false;
        } else if (ia->second != ib->second) {
            return false;
        }
    }
    return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    zs::PrefFile::Entries entries;
    std::string why;
    if (!zs::PrefFile::decode(text, entries, why)) {
        if (!entries.empty()) std::abort();  // a refused file leaves nothing half read
        return 0;
    }
    zs::PrefFile::Entries again;
    if (!zs::PrefFile::decode(zs::PrefFile::encode(entries), again, why)) std::abort();
    if (!sameEntries(entries, again)) std::abort();
    return 0;
}
