// Input: one byte choosing what decodes the rest: an endpoint's request body, an error answer
// (as the client reads it) or a title configuration.
#include "backend/ApiError.h"
#include "backend/Endpoints.h"
#include "backend/RequestDecoder.h"
#include "backend/TitleConfig.h"

#include <cstdint>
#include <cstdlib>
#include <string>

using namespace zs::backend;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const auto& table = endpoints();
    std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
    std::size_t choice = data[0] % (table.size() + 2);
    if (choice < table.size()) {
        DecodedRequest decoded = RequestDecoder::decode(table[choice], rest);
        // Whatever was accepted or refused must be answerable as JSON.
        std::string answer = decoded ? decoded.fields.dump() : decoded.error->body();
        if (answer.empty()) std::abort();
        if (decoded) {
            for (const FieldDef& field : table[choice].fields)
                if (field.required && !decoded.fields.contains(std::string(field.name))) std::abort();
        }
    } else if (choice == table.size()) {
        ApiError error = ApiError::fromBody(400, rest);
        (void)error.body();
    } else {
        std::string why;
        auto config = TitleConfig::parse(rest, &why);
        if (!config && why.empty()) std::abort();
    }
    return 0;
}
