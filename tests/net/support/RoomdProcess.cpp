/*
 * Spawns the server with its output on a pipe, drains that pipe on a background thread into a line
 * list, and learns the port by scanning that list. The mutex guards the list alone; the pid, port
 * and exit status are touched just by the calling thread. Stopping ends the process first, because
 * its exit is what gives the reader end of file and lets the join return.
 */
#include "tests/net/support/RoomdProcess.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

extern char** environ;

namespace zs::test {

RoomdProcess::RoomdProcess(std::vector<std::string> extraArgs) {
    std::vector<std::string> args = {ZS_BINARY_DIR "/app/zs-roomd", "--port", "0"};
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    // These pointers point into the strings of `args`, so `args` must not change from here until
    // the spawn. The list has to end in a null pointer.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    int out[2];
    if (pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    // stderr shares the pipe, so error output lands in the same list as the normal log.
    posix_spawn_file_actions_adddup2(&actions, out[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop its write end, or `read` would not see end of file after the server
    // exits and the join in `stop` would hang.
    close(out[1]);
    if (pid_ < 0) {
        close(out[0]);
        return;
    }
    reader_ = std::thread([this, fd = out[0]] { readLoop(fd); });

    const std::string marker = "listening on 127.0.0.1:";
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < until && port_ == 0) {
        // Parsing digits here relies on `readLoop` publishing a line once its newline has arrived,
        // so a port split over two reads is not cut short.
        for (const auto& line : lines()) {
            auto at = line.find(marker);
            if (at != std::string::npos) port_ = static_cast<uint16_t>(std::stoi(line.substr(at + marker.size())));
        }
        if (port_ == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

RoomdProcess::~RoomdProcess() { stop(); }

int RoomdProcess::stop() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        int status = 0;
        pid_t done = 0;
        // 1000 polls of 10 ms give the 10 s grace period; `waitpid` returns 0 while the child
        // still runs.
        for (int i = 0; i < 1000 && (done = waitpid(pid_, &status, WNOHANG)) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (done == 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
        }
        // Death by a signal maps to 128 plus its number, as in a shell: SIGKILL (9) gives 137.
        exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        pid_ = -1;
    }
    if (reader_.joinable()) reader_.join();
    return exitStatus_;
}

void RoomdProcess::readLoop(int fd) {
    std::string pending;
    char buf[4096];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0) {
        pending.append(buf, size_t(n));
        size_t nl;
        while ((nl = pending.find('\n')) != std::string::npos) {
            std::lock_guard lock(mutex_);
            lines_.push_back(pending.substr(0, nl));
            pending.erase(0, nl + 1);
        }
    }
    close(fd);
}

bool RoomdProcess::alive() const {
    if (pid_ <= 0) return false;
    int status = 0;
    return waitpid(pid_, &status, WNOHANG) == 0;
}

std::vector<std::string> RoomdProcess::lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
}

bool RoomdProcess::waitForLog(const std::string& text, double seconds) const {
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    // The list is searched from its start, so text logged before the call counts, and even
    // `seconds` = 0 gets one check.
    do {
        for (const auto& line : lines())
            if (line.find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    } while (std::chrono::steady_clock::now() < until);
    return false;
}

}  // namespace zs::test
