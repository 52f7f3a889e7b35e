// The title file (content/title/title.json, or --title): any text gives a configuration within
// its limits or a reason, never a crash. What parses must be what the backend can serve.
#include "backend/Endpoints.h"
#include "backend/TitleConfig.h"

#include <cstdint>
#include <cstdlib>
#include <string>

using namespace zs::backend;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string why;
    auto config = TitleConfig::parse(text, &why);
    if (!config) {
        if (why.empty()) std::abort();
        return 0;
    }
    if (config->titleId.empty()) std::abort();
    for (const auto& [code, balance] : config->startingBalances)
        if (code.size() != 2 || balance < 0 || balance > kMaxBalance || !config->hasCurrency(code)) std::abort();
    for (const std::string& name : config->statistics)
        if (name.empty() || !config->hasStatistic(name)) std::abort();
    return 0;
}
