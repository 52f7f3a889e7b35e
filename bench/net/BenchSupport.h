// Shared by the room service's benchmarks: zs-roomd as a child process with its CPU and memory
// figures, time stamps that travel in messages and streams, and percentiles.
#pragma once

#include "net/protocol/NetValue.h"

#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace zs::bench {

using Clock = std::chrono::steady_clock;

inline int64_t nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

/// A send time as two int32 message arguments.
inline NetArray stampArgs(int64_t ns) { return {int32_t(uint32_t(ns)), int32_t(ns >> 32)}; }
inline bool readStampArgs(const NetValue& lo, const NetValue& hi, int64_t& ns) {
    auto l = lo.get<int32_t>(), h = hi.get<int32_t>();
    if (!l || !h) return false;
    ns = (int64_t(*h) << 32) | uint32_t(*l);
    return true;
}
/// A send time as two floats, exact: whole milliseconds since `epochNs` (below 2^24, 4.6 hours)
/// and the microseconds within that millisecond.
inline void stampFloats(int64_t ns, int64_t epochNs, float& ms, float& us) {
    int64_t since = (ns - epochNs) / 1000;
    ms = float(since / 1000);
    us = float(since % 1000);
}
inline int64_t readStampFloats(float ms, float us, int64_t epochNs) {
    return epochNs + (int64_t(ms) * 1000 + int64_t(us)) * 1000;
}

inline double percentile(std::vector<int64_t> v, double p) {
    if (v.empty()) return 0;
    size_t i = std::min(v.size() - 1, size_t(p * double(v.size())));
    std::nth_element(v.begin(), v.begin() + long(i), v.end());
    return double(v[i]) / 1e6;
}

inline void raiseFileLimit() {
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
}

struct Server {
    pid_t pid = -1;
    uint16_t port = 0;

    /// Starts zs-roomd --port 0 with `args`; its output goes to stderr.
    bool start(std::vector<std::string> args) {
        int out[2];
        if (pipe(out) != 0) return false;
        args.insert(args.begin(), {ZS_BINARY_DIR "/app/zs-roomd", "--port", "0"});
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        if (rc != 0) return false;
        FILE* in = fdopen(out[0], "r");
        char line[512];
        while (fgets(line, sizeof line, in)) {
            std::fputs(line, stderr);
            if (const char* at = std::strstr(line, "listening on 127.0.0.1:")) {
                port = static_cast<uint16_t>(std::atoi(at + std::strlen("listening on 127.0.0.1:")));
                break;
            }
        }
        // Keep draining its output so the server never blocks on a full pipe.
        std::thread([in] {
            char buf[512];
            while (fgets(buf, sizeof buf, in)) std::fputs(buf, stderr);
            fclose(in);
        }).detach();
        return port != 0;
    }
    void stop() {
        if (pid <= 0) return;
        kill(pid, SIGTERM);
        int status;
        waitpid(pid, &status, 0);
        pid = -1;
    }
    /// CPU seconds (user + system) used so far.
    double cpuSeconds() const {
        std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
        std::string text((std::istreambuf_iterator<char>(in)), {});
        auto close = text.rfind(')');
        if (close == std::string::npos) return 0;
        std::istringstream rest(text.substr(close + 2));
        std::string field;
        unsigned long utime = 0, stime = 0;
        for (int i = 3; i <= 15 && rest >> field; ++i) {
            if (i == 14) utime = std::stoul(field);
            if (i == 15) stime = std::stoul(field);
        }
        return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
    }
    /// Resident memory in KiB.
    long rssKiB() const {
        std::ifstream in("/proc/" + std::to_string(pid) + "/status");
        std::string line;
        while (std::getline(in, line))
            if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
        return 0;
    }
};

}  // namespace zs::bench
