// Where the programs read the content they ship with (scene files, the title configuration).
// Installed, that is PREFIX/share/zsurvive next to PREFIX/bin; a build tree holds the same
// folder (build/share/zsurvive, linked to the checkout's content at configure time).
#pragma once

#include <filesystem>
#include <string_view>

namespace zs {

/// The environment variable that names the content folder.
inline constexpr const char* kContentDirVariable = "ZSURVIVE_CONTENT";

/// Overrides the content folder (a program's --content option); an empty path clears it.
void setContentDir(const std::filesystem::path& dir);

/// The content folder: the one set by setContentDir, else $ZSURVIVE_CONTENT, else the nearest
/// share/zsurvive found from the executable's folder upwards (bin/../share/zsurvive when
/// installed). When none exists, a warning is logged once and bin/../share/zsurvive is returned,
/// so the missing file is named by whoever opens it.
std::filesystem::path contentDir();

/// contentDir() / relative.
std::filesystem::path contentPath(std::string_view relative);

}  // namespace zs
