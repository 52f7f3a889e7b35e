// A bare HTTP/1.1 client over a socket, so tests can send the service bytes no real client
// would (broken JSON, huge bodies, odd methods) and read its answers as they are; and the built
// zs-backend started as a process of its own.
#pragma once

#include <string>
#include <vector>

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

/// The built zs-backend as its own process on a free loopback port, killed at destruction.
class BackendProcess {
public:
    /// Starts it on `database` with `options` added and waits for its health answer (up to
    /// 60 s); port() is 0 when it did not start.
    BackendProcess(const std::string& database, const std::string& logFile,
                   const std::vector<std::string>& options = {}, const std::string& program = defaultProgram());
    /// The zs-backend of this build.
    static std::string defaultProgram();
    ~BackendProcess() { kill9(); }
    BackendProcess(const BackendProcess&) = delete;
    BackendProcess& operator=(const BackendProcess&) = delete;
    int port() const { return port_; }
    int pid() const { return pid_; }
    void kill9();

private:
    int pid_ = -1;
    int port_ = 0;
};


}  // namespace zs::backend::test
