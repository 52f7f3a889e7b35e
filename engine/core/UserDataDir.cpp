#include "engine/core/UserDataDir.h"

#include <cstdlib>

namespace zs {

std::string defaultUserDataDir() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::string(xdg) + "/zsurvive";
    if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.local/share/zsurvive";
    return "./zsurvive-data";
}

}  // namespace zs
