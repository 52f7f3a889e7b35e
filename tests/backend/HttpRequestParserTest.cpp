// Reading requests from what a connection has received: complete, partial, pipelined, refused.
#include "backend/http/HttpRequestParser.h"

#include <gtest/gtest.h>

#include <string>

namespace zs::backend {
namespace {

using Kind = HttpParseResult::Kind;

// Each row gives the bytes received so far and the verdict expected for them; status stays 0
// unless the request is refused.
TEST(HttpRequestParser, ReadsWaitsOrRefusesAsTheBytesSay) {
    struct Case {
        const char* name;
        std::string in;
        Kind kind;
        int status;
    };
    // 600 bytes exceed the 512-byte head limit on their own, so both rows using it are too large
    // whether or not the head has ended.
    const std::string big(600, 'a');
    const Case cases[] = {
        {"complete", "POST /v1/a?x=1 HTTP/1.1\r\nContent-Length: 2\r\n\r\n{}", Kind::Complete, 0},
        {"head not yet whole", "POST /v1/a HTTP/1.1\r\nContent-Le", Kind::NeedMore, 0},
        {"body not yet whole", "POST /v1/a HTTP/1.1\r\nContent-Length: 9\r\n\r\n{}", Kind::NeedMore, 0},
        {"no version", "POST /v1/a\r\n\r\n", Kind::Refused, 400},
        {"HTTP/2", "POST /v1/a HTTP/2.0\r\n\r\n", Kind::Refused, 400},
        {"field without colon", "POST /v1/a HTTP/1.1\r\nbroken\r\n\r\n", Kind::Refused, 400},
        {"negative length", "POST /v1/a HTTP/1.1\r\nContent-Length: -1\r\n\r\n", Kind::Refused, 400},
        {"chunked", "POST /v1/a HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n", Kind::Refused, 411},
        {"body too large", "POST /v1/a HTTP/1.1\r\nContent-Length: 2000\r\n\r\n", Kind::Refused, 413},
        {"head too large, unfinished", "POST /v1/a HTTP/1.1\r\nX: " + big, Kind::Refused, 431},
        {"head too large", "POST /v1/a HTTP/1.1\r\nX: " + big + "\r\n\r\n", Kind::Refused, 431},
    };
    for (const Case& c : cases) {
        // The limits are 512 bytes of head and 1024 of body. A declared length of 2000 is refused
        // with 413 before one body byte has come, and an oversized head gets 431 instead of
        // waiting for its end.
        HttpParseResult r = parseHttpRequest(c.in, {512, 1024}, false);
        EXPECT_EQ(r.kind, c.kind) << c.name;
        EXPECT_EQ(r.status, c.status) << c.name;
    }
}

TEST(HttpRequestParser, PipelinedRequestsAreTakenOneAtATimeWithTheirConnectionRule) {
    // The odd case and the spaces around 3 check that the field is found by its lower-case name
    // and its value is trimmed.
    std::string in =
        "POST /v1/a HTTP/1.1\r\nCONTENT-length:  3 \r\n\r\nabc"
        "GET /v1/b HTTP/1.0\r\n\r\n";
    HttpParseResult first = parseHttpRequest(in, {}, false);
    ASSERT_EQ(first.kind, Kind::Complete);
    EXPECT_EQ(first.request.method, "POST");
    EXPECT_EQ(first.request.path, "/v1/a");
    EXPECT_EQ(first.request.body, "abc");
    EXPECT_EQ(first.request.header("content-length"), "3");
    EXPECT_TRUE(first.keepAlive);  // HTTP/1.1 stays open unless asked to close
    // consumed has to cover the first head and exactly three body bytes, so that the rest begins
    // at the G of GET.
    HttpParseResult second = parseHttpRequest(std::string_view(in).substr(first.consumed), {}, false);
    ASSERT_EQ(second.kind, Kind::Complete);
    EXPECT_EQ(second.request.path, "/v1/b");
    EXPECT_FALSE(second.keepAlive);  // HTTP/1.0 closes unless asked to stay
    EXPECT_FALSE(parseHttpRequest("GET / HTTP/1.1\r\n\r\n", {}, true).keepAlive);  // client half-closed
}

TEST(HttpRequestParser, AContinueIsAskedForOnlyBeforeTheBodyStarts) {
    // The capital C in the value checks that the expectation is matched whatever its case.
    const std::string head = "POST /v1/a HTTP/1.1\r\nExpect: 100-Continue\r\nContent-Length: 4\r\n\r\n";
    EXPECT_TRUE(parseHttpRequest(head, {}, false).expectContinue);
    // Two of the four body bytes are here, so the client is already sending and needs no go-ahead,
    // though the request is still incomplete.
    EXPECT_FALSE(parseHttpRequest(head + "ab", {}, false).expectContinue);
}

}  // namespace
}  // namespace zs::backend
