// The backend's HTTP request reading: any bytes a client sends end as a complete request, a
// refusal or a wait for more, and a complete request reads the same from exactly the bytes it took.
#include "backend/http/HttpRequestParser.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace zs::backend;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view in(reinterpret_cast<const char*>(data), size);
    const HttpParseLimits limits{512, 1024};
    HttpParseResult r = parseHttpRequest(in, limits, size % 2 == 1);
    if (r.kind != HttpParseResult::Kind::Complete) return 0;
    if (r.consumed == 0 || r.consumed > size || r.request.body.size() > limits.maxBodyBytes) std::abort();
    HttpParseResult again = parseHttpRequest(in.substr(0, r.consumed), limits, size % 2 == 1);
    if (again.kind != HttpParseResult::Kind::Complete || again.consumed != r.consumed ||
        again.request.method != r.request.method || again.request.path != r.request.path ||
        again.request.body != r.request.body)
        std::abort();
    return 0;
}
