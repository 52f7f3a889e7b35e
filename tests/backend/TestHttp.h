// A bare HTTP/1.1 client over a socket, so tests can send the service bytes no real client
// would (broken JSON, huge bodies, odd methods) and read its answers as they are.
#pragma once

#include <string>

namespace zs::backend::test {

struct HttpAnswer {
    int status = 0;  ///< 0: no answer
    std::string body;
    std::string head;  ///< status line and headers, as sent
    /// The value of header `name` (as the server spells it), empty when absent.
    std::string header(const std::string& name) const;
};

/// One request on its own connection; waits up to 30 s for the whole answer.
HttpAnswer httpRequest(int port, const std::string& method, const std::string& path, const std::string& body,
                       const std::string& ticket = {});

/// A loopback port that was free a moment ago.
int freePort();

}  // namespace zs::backend::test
