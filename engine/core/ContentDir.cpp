/*
 * Resolves the folder content is read from and joins relative names onto it. The override and the
 * environment are consulted again on each contentDir call, so a change there takes effect at once,
 * while the search result is kept for the life of the process. One mutex guards both stored paths.
 */
#include "engine/core/ContentDir.h"

#include "engine/core/Log.h"

#include <cstdlib>
#include <mutex>
#include <system_error>

namespace zs {
namespace {

std::mutex gMutex;
std::filesystem::path gOverride;
std::filesystem::path gFound;  // resolved once from the executable's place

constexpr const char* kShareFolder = "share/zsurvive";
// bin/ is one level below the prefix; tests in a build tree sit up to three levels deeper.
constexpr int kLevelsUp = 4;

std::filesystem::path executableDir() {
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return std::filesystem::current_path(ec);
    return exe.parent_path();
}

std::filesystem::path findFromExecutable() {
    const std::filesystem::path start = executableDir();
    std::filesystem::path dir = start;
    std::error_code ec;
    // Tests the start folder and up to four parents: /opt/bin/tool tries /opt/bin/share/zsurvive,
    // then /opt/share/zsurvive.
    for (int i = 0; i <= kLevelsUp && !dir.empty(); ++i) {
        std::filesystem::path candidate = dir / kShareFolder;
        if (std::filesystem::is_directory(candidate, ec)) return candidate;
        // The root is its own parent, so the climb ends here.
        if (dir == dir.parent_path()) break;
        dir = dir.parent_path();
    }
    std::filesystem::path fallback = start.parent_path() / kShareFolder;
    logWarning("No content folder found from ", start.string(), " (expected ", fallback.string(),
               "); set --content DIR or ", kContentDirVariable);
    return fallback;
}

}  // namespace

void setContentDir(const std::filesystem::path& dir) {
    std::lock_guard lock(gMutex);
    gOverride = dir;
}

std::filesystem::path contentDir() {
    std::lock_guard lock(gMutex);
    if (!gOverride.empty()) return gOverride;
    if (const char* env = std::getenv(kContentDirVariable); env && *env) return env;
    // The fallback is cached too, so a failed search is not repeated.
    if (gFound.empty()) gFound = findFromExecutable();
    return gFound;
}

std::filesystem::path contentPath(std::string_view relative) { return contentDir() / relative; }

}  // namespace zs
