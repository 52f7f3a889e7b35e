/*
 * Turns the bytes received so far into a complete request, a refusal or a call for more input.
 * parseHttpRequest reads from the front of the input on every call and keeps nothing in between,
 * so the caller passes the old bytes again with the new ones appended, and drops the consumed ones
 * after a complete request. The size of the head is checked first, then its fields, then the
 * declared body length; the body is copied once all of it is there.
 */
#include "backend/http/HttpRequestParser.h"

#include <algorithm>
#include <cctype>

namespace zs::backend {
namespace {

// Text of nothing but spaces and tabs gives an empty string. For " 42 " first is 1 and the last
// kept index is 2, so two characters are copied.
std::string trimmed(std::string_view text) {
    std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    return std::string(text.substr(first, text.find_last_not_of(" \t") - first + 1));
}

HttpParseResult refused(int status, std::string code, std::string message) {
    HttpParseResult r;
    r.kind = HttpParseResult::Kind::Refused;
    r.status = status;
    r.code = std::move(code);
    r.message = std::move(message);
    return r;
}

HttpParseResult unreadable() { return refused(400, "http_error", "The request could not be read"); }

}  // namespace

std::string lowercase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

HttpParseResult parseHttpRequest(std::string_view in, const HttpParseLimits& limits, bool ended) {
    std::size_t headEnd = in.find("\r\n\r\n");
    if (headEnd == std::string_view::npos) {
        if (in.size() > limits.maxHeaderBytes)
            return refused(431, "headers_too_large", "The request head is too large");
        return {};
    }
    if (headEnd > limits.maxHeaderBytes) return refused(431, "headers_too_large", "The request head is too large");

    HttpParseResult result;
    HttpRequest& request = result.request;
    std::size_t lineEnd = in.find("\r\n");
    std::string_view line = in.substr(0, lineEnd);
    std::size_t space1 = line.find(' ');
    std::size_t space2 = space1 == std::string_view::npos ? std::string_view::npos : line.find(' ', space1 + 1);
    std::string_view version = space2 == std::string_view::npos ? std::string_view{} : line.substr(space2 + 1);
    // The version is "HTTP/1." and one more character, eight in all, so a request line with a
    // third space fails here too.
    if (space2 == std::string_view::npos || version.rfind("HTTP/1.", 0) != 0 || version.size() != 8)
        return unreadable();
    request.method = std::string(line.substr(0, space1));
    std::string_view target = line.substr(space1 + 1, space2 - space1 - 1);
    request.path = std::string(target.substr(0, target.find('?')));
    // Without header fields lineEnd equals headEnd and the loop is skipped. The last field ends at
    // headEnd, which puts at beyond it and ends the loop.
    for (std::size_t at = lineEnd + 2; at < headEnd;) {
        std::size_t end = in.find("\r\n", at);
        if (end == std::string_view::npos || end > headEnd) end = headEnd;
        std::string_view field = in.substr(at, end - at);
        at = end + 2;
        std::size_t colon = field.find(':');
        if (colon == std::string_view::npos || colon == 0) return unreadable();
        request.headers.emplace_back(lowercase(std::string(field.substr(0, colon))), trimmed(field.substr(colon + 1)));
    }
    if (!request.header("transfer-encoding").empty())
        return refused(411, "length_required", "Send the body with a Content-Length");
    std::string lengthText = request.header("content-length");
    std::size_t length = 0;
    if (!lengthText.empty()) {
        // At most twelve digits keep stoull in range, and the sum with bodyStart below from
        // wrapping around.
        if (lengthText.size() > 12 || lengthText.find_first_not_of("0123456789") != std::string::npos)
            return unreadable();
        length = std::stoull(lengthText);
    }
    if (length > limits.maxBodyBytes)
        return refused(413, "body_too_large",
                       "The request body is larger than " + std::to_string(limits.maxBodyBytes) + " bytes");
    // The 4 skips the blank line's "\r\n\r\n". With headEnd 30 and length 5 the body starts at 34
    // and the request is complete at 39 bytes.
    std::size_t bodyStart = headEnd + 4;
    if (in.size() < bodyStart + length) {
        HttpParseResult more;
        more.expectContinue = lowercase(request.header("expect")) == "100-continue" && in.size() == bodyStart;
        return more;
    }
    request.body = std::string(in.substr(bodyStart, length));
    std::string connection = lowercase(request.header("connection"));
    // HTTP/1.1 stays open unless the client says close; another 1.x version closes unless it asks
    // for keep-alive.
    result.keepAlive = !ended && (version == "HTTP/1.1" ? connection != "close" : connection == "keep-alive");
    result.consumed = bodyStart + length;
    result.kind = HttpParseResult::Kind::Complete;
    return result;
}

}  // namespace zs::backend
