// Feeds arbitrary text to the weapon table decoder that peers' messages reach. Any input must
// give either a table within the caps or the fallback; a decoded table must survive its own
// text form unchanged.
#include "data/Base64.h"
#include "data/Constants.h"
#include "engine/core/Log.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zs::Log::setQuiet(true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view raw(reinterpret_cast<const char*>(data), size);
    static const zs::WeaponsClass fallback;

    // Both as text (what peers send) and as bytes wrapped in valid Base64, so the record layer
    // is reached by most inputs.
    for (const std::string& text : {std::string(raw), zs::Base64::encode(raw)}) {
        const zs::WeaponsClass got = zs::Constants::LoadWeaponsClassFromString(text, fallback);
        if (got.wConf.size() > zs::WeaponsClass::kMaxEntries) std::abort();
        for (const auto& w : got.wConf)
            if (w.name.size() > zs::WeaponsClass::kMaxNameBytes) std::abort();
        const zs::WeaponsClass again = zs::Constants::LoadWeaponsClassFromString(zs::Constants::getWeaponsB64(got), fallback);
        if (again.version != got.version || again.wConf != got.wConf) std::abort();
    }

    std::string bytes;
    if (zs::Base64::decode(raw, bytes) && zs::Base64::encode(bytes) != raw) std::abort();  // one text per byte string
    return 0;
}
