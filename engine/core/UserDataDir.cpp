/*
 * Picks the data folder from the environment, counting an empty variable as unset, and renames
 * damaged files under a UTC time stamp.
 */
#include "engine/core/UserDataDir.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>

namespace zs {

std::string defaultUserDataDir() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::string(xdg) + "/zsurvive";
    if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.local/share/zsurvive";
    return "./zsurvive-data";
}

std::string keepDamagedAside(const std::string& path) {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &tm);
    const std::string base = path + ".damaged-" + stamp;
    std::string backup = base;
    std::error_code ec;
    // Two files set aside in the same second end in "Z" and "Z-1". With `ec` passed, a failed
    // check does not throw but reads as a free name.
    for (int n = 1; std::filesystem::exists(backup, ec) && n < 1000; ++n) backup = base + "-" + std::to_string(n);
    if (std::rename(path.c_str(), backup.c_str()) != 0) return {};
    return backup;
}

}  // namespace zs
