// Runs the built zs-roomd as a child process on a free loopback port for a test, and collects
// its log lines so the test can check what the server said.
#pragma once

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <sys/types.h>

namespace zs::test {

class RoomdProcess {
public:
    /// Starts zs-roomd --port 0 plus `extraArgs` and waits (up to 20 s) for its port.
    explicit RoomdProcess(std::vector<std::string> extraArgs = {});
    ~RoomdProcess();
    RoomdProcess(const RoomdProcess&) = delete;
    RoomdProcess& operator=(const RoomdProcess&) = delete;

    /// 0 when the server failed to start.
    uint16_t port() const { return port_; }
    /// True once some log line contains `text`, waiting up to `seconds`.
    bool waitForLog(const std::string& text, double seconds = 10) const;
    /// Stops the server (SIGTERM, then SIGKILL after 10 s) and returns its exit status: 0 for a
    /// clean stop, so a crash or a sanitizer report fails the test. Later calls return the same.
    int stop();
    /// Whether the process is still running.
    bool alive() const;
    std::vector<std::string> lines() const;

private:
    void readLoop(int fd);

    pid_t pid_ = -1;
    int exitStatus_ = -1;
    uint16_t port_ = 0;
    std::thread reader_;
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};

}  // namespace zs::test
