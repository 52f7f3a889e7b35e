// The exception that ends a request handler with an error answer.
#pragma once

#include "backend/ApiError.h"

#include <cstdint>
#include <exception>

namespace zs::backend {

/// Thrown inside a request handler to end it with an error answer; caught where the request
/// entered the service, so it never crosses a thread or a transaction boundary unhandled.
class ApiFailure : public std::exception {
public:
    ApiFailure(int status, std::string code, std::string message, int64_t retryAfterSeconds = 0)
        : error_{status, std::move(code), std::move(message)}, retryAfterSeconds_(retryAfterSeconds) {}
    const ApiError& error() const { return error_; }
    /// Seconds the client should wait before sending it again (0: not said).
    int64_t retryAfterSeconds() const { return retryAfterSeconds_; }
    const char* what() const noexcept override { return error_.message.c_str(); }

private:
    ApiError error_;
    int64_t retryAfterSeconds_ = 0;
};

}  // namespace zs::backend
