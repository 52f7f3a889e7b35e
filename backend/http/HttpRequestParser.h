// Reads one HTTP/1.x request from the bytes a connection has received so far: the head (request
// line and header fields) and a body of Content-Length bytes. Pure code with no socket, so the
// server's event thread and the fuzzer run the same reading.
#pragma once

#include "backend/http/HttpServer.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace zs::backend {

struct HttpParseLimits {
    std::size_t maxHeaderBytes = 8192;
    std::size_t maxBodyBytes = 64 * 1024;
};

struct HttpParseResult {
    enum class Kind { NeedMore, Complete, Refused };
    Kind kind = Kind::NeedMore;
    /// Complete: the request and how many bytes of the input it took.
    HttpRequest request;
    std::size_t consumed = 0;
    /// Complete: the client asked for the connection to stay open.
    bool keepAlive = false;
    /// NeedMore: the head asked "Expect: 100-continue" and no body byte has arrived yet.
    bool expectContinue = false;
    /// Refused: the answer's status, error code and message.
    int status = 0;
    std::string code;
    std::string message;
};

/// Parses the request at the start of `in`. `ended`: the client closed its side, so the
/// connection is not kept alive whatever the request asks.
HttpParseResult parseHttpRequest(std::string_view in, const HttpParseLimits& limits, bool ended);

/// `text` in lowercase (ASCII).
std::string lowercase(std::string text);

}  // namespace zs::backend
