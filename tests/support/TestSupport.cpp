/*
 * Provides scratch folders and timed polling for tests. waitUntil and holdsFor are both thin forms
 * of runUntil, which alone handles the deadline and the pauses.
 */
#include "tests/support/TestSupport.h"

#include <atomic>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace zs::test {

TempDir::TempDir(const std::string& prefix) {
    static std::atomic<int> counter{0};
    // The process id separates concurrent test programs and the counter separates folders within
    // one; a leftover from an earlier process with the same id is cleared first.
    path_ = std::filesystem::temp_directory_path() /
            (prefix + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code form keeps a failed removal from throwing out of the destructor, which would
    // end the program.
    std::filesystem::remove_all(path_, ec);
}

bool runUntil(const std::function<void()>& step, const std::function<bool()>& done, double seconds,
              std::chrono::milliseconds pause) {
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    // The condition is tested before the deadline, so success on the last step counts even if time
    // has run out, and a condition that already holds takes no step.
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        step();
        std::this_thread::sleep_for(pause);
    }
    return true;
}

bool waitUntil(const std::function<bool()>& done, double seconds) {
    return runUntil([] {}, done, seconds, std::chrono::milliseconds(2));
}

bool holdsFor(const std::function<void()>& step, const std::function<bool()>& quiet, double seconds,
              std::chrono::milliseconds pause) {
    // Inverted: runUntil returning true means quiet was broken, while reaching the deadline is the
    // success.
    return !runUntil(step, [&] { return !quiet(); }, seconds, pause);
}

std::string numbered(std::string_view prefix, long long n) {
    std::string out(prefix);
    out += std::to_string(n);
    return out;
}

}  // namespace zs::test
