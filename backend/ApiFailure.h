// The exception that ends a request handler with an error answer.
#pragma once

#include "backend/ApiError.h"

#include <exception>

namespace zs::backend {

/// Thrown inside a request handler to end it with an error answer; caught where the request
/// entered the service, so it never crosses a thread or a transaction boundary unhandled.
class ApiFailure : public std::exception {
public:
    ApiFailure(int status, std::string code, std::string message)
        : error_{status, std::move(code), std::move(message)} {}
    const ApiError& error() const { return error_; }
    const char* what() const noexcept override { return error_.message.c_str(); }

private:
    ApiError error_;
};

}  // namespace zs::backend
