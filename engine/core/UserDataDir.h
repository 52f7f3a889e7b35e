// Where the game keeps a player's files (preferences, device identity, embedded backend store)
// when no --data folder is given.
#pragma once

#include <string>

namespace zs {

/// $XDG_DATA_HOME/zsurvive, else ~/.local/share/zsurvive, else ./zsurvive-data when there is no
/// home folder. The folder is not created here.
std::string defaultUserDataDir();

/// Moves a damaged file out of the way so that nothing stored is lost and the next save starts
/// afresh: renames `path` to `path` + ".damaged-<UTC time>" (with "-N" added when that name is
/// taken). Returns the new name, or an empty string with errno set when the rename failed.
std::string keepDamagedAside(const std::string& path);

}  // namespace zs
