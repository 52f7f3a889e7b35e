// Turns a request body from outside into a checked JSON object for one endpoint, or an error
// answer that says what was wrong. The only code that reads raw request bytes.
#pragma once

#include "backend/ApiError.h"
#include "backend/Endpoints.h"
#include "backend/Json.h"

#include <optional>
#include <string_view>

namespace zs::backend {

struct DecodedRequest {
    Json fields = Json::object();  ///< only the endpoint's fields, each of its declared type
    std::optional<ApiError> error;
    explicit operator bool() const { return !error; }
};

class RequestDecoder {
public:
    /// An empty body reads as {}. Checks size, JSON syntax, nesting, that the body is an object,
    /// unknown, missing and mistyped fields, lengths, ranges and formats.
    static DecodedRequest decode(const EndpointDef& def, std::string_view body);
    /// Characters (UTF-8 code points) of a valid UTF-8 text.
    static int64_t characters(std::string_view text);
};

}  // namespace zs::backend
