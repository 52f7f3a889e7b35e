// An error answer of the backend: HTTP status, a stable machine code and a readable message.
#pragma once

#include "backend/Json.h"

#include <string>

namespace zs::backend {

struct ApiError {
    int status = 500;
    std::string code;
    std::string message;

    /// {"error": {"status": 400, "code": "...", "message": "..."}}
    Json toJson() const;
    std::string body() const { return toJson().dump(); }
    /// Reads an error answer; a body that is not one gives a generic error with the status.
    static ApiError fromBody(int status, const std::string& body);
};

}  // namespace zs::backend
