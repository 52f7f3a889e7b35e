// Helpers every test folder shares: a scratch folder that cleans up after itself, and loops that
// step engines or wait for another thread until a condition holds or a deadline passes.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

namespace zs::test {

/// A fresh, empty folder under the system's temporary folder, removed with everything in it when
/// the object goes. `prefix` names the test that made it (shown when one is left behind).
class TempDir {
public:
    explicit TempDir(const std::string& prefix = "zs-test-");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

/// Calls `step` until `done` holds, with `pause` of real time in between (sockets, threads and
/// child processes move meanwhile); false once `seconds` of wall time have passed.
bool runUntil(const std::function<void()>& step, const std::function<bool()>& done, double seconds,
              std::chrono::milliseconds pause = std::chrono::milliseconds(1));

/// Frames of 1/60 s on every peer's `engine` until `done`; false after `seconds` of wall time
/// (generous by default: the machine may be loaded, and a pass returns as soon as `done` holds).
template <class Peer>
bool runUntil(std::initializer_list<Peer*> peers, const std::function<bool()>& done, double seconds = 20,
              std::chrono::milliseconds pause = std::chrono::milliseconds(1)) {
    return runUntil([&] { for (Peer* p : peers) p->engine.runFrame(1.f / 60.f); }, done, seconds, pause);
}

/// Waits without stepping anything until `done` holds (it is fed by another thread); false after
/// `seconds`.
bool waitUntil(const std::function<bool()>& done, double seconds);

/// Holds `quiet` for `seconds` (stepping with `step`): false as soon as it stops holding. For
/// "nothing arrives" checks, which must give the unwanted event its chance to show.
bool holdsFor(const std::function<void()>& step, const std::function<bool()>& quiet, double seconds,
              std::chrono::milliseconds pause = std::chrono::milliseconds(1));

/// `prefix` followed by the number ("k7"), built by appending: "k" + std::to_string(n) sets off a
/// false -Wrestrict in GCC 12 at -O3.
std::string numbered(std::string_view prefix, long long n);

}  // namespace zs::test
