/*
 * Turns an error answer into JSON and back, reading leniently so that even a reply in another
 * format yields a usable error.
 */
#include "backend/ApiError.h"

namespace zs::backend {

Json ApiError::toJson() const {
    return Json{{"error", {{"status", status}, {"code", code}, {"message", message}}}};
}

ApiError ApiError::fromBody(int status, const std::string& body) {
    ApiError error{status, "http_error", "The backend answered with HTTP status " + std::to_string(status)};
    // With exceptions off, bad text gives a discarded value, so an HTML page sent with 502 keeps
    // "http_error".
    Json parsed = Json::parse(body, nullptr, false);
    if (parsed.is_object() && parsed.contains("error") && parsed["error"].is_object()) {
        const Json& e = parsed["error"];
        if (e.contains("code") && e["code"].is_string()) error.code = e["code"].get<std::string>();
        if (e.contains("message") && e["message"].is_string())
            error.message = e["message"].get<std::string>();
    }
    return error;
}

}  // namespace zs::backend
