// Feeds arbitrary text to the player record decoder, which reads what the backend stores under
// "PlayerData" (any client of the account may have written it). A decoded record must write
// back to a text that decodes to the same record.
#include "account/DataUser.h"
#include "engine/core/Log.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zs::Log::setQuiet(true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string error;
    auto records = zs::decodeDataUsers(text, &error);
    if (!records) {
        if (error.empty()) std::abort();  // a refusal always says why
        return 0;
    }
    const std::string written = zs::encodeDataUsers(*records);
    auto again = zs::decodeDataUsers(written);
    if (!again || zs::encodeDataUsers(*again) != written) std::abort();
    return 0;
}
