// Where the game keeps a player's files (preferences, device identity, embedded backend store)
// when no --data folder is given.
#pragma once

#include <string>

namespace zs {

/// $XDG_DATA_HOME/zsurvive, else ~/.local/share/zsurvive, else ./zsurvive-data when there is no
/// home folder. The folder is not created here.
std::string defaultUserDataDir();

}  // namespace zs
