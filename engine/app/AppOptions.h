// The command-line options of zsurvive, parsed once in main and handed to the platform, the
// loop and each game module.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zs {

struct AppOptions {
    bool headless = false;          ///< --headless: no window, null renderer, silent audio
    std::string scene;              ///< --scene NAME: start this scene ("empty" when unset)
    std::optional<int> sector;      ///< --sector N
    std::string room;               ///< --room NAME: create or join this room
    std::optional<double> seconds;  ///< --seconds S: stop after S seconds of unscaled time
    std::optional<int64_t> frames;  ///< --frames N: stop after N frames
    bool fixedDt = false;           ///< --fixed-dt: every frame is 1/60 s, run as fast as possible
    std::optional<uint64_t> seed;   ///< --seed N
    std::string dataDir;            ///< --data DIR: user data folder
    std::string prefsFile;          ///< --prefs FILE: only the preference file
    std::string contentDir;         ///< --content DIR: the content folder (see ContentDir.h)
    std::string backend;            ///< --backend URL|embedded
    std::string rooms;              ///< --rooms HOST:PORT
    bool offline = false;           ///< --offline
    std::string script;             ///< --script FILE: timed input
    std::string logFile;            ///< --log FILE
    bool touch = false;             ///< --touch: touch controls
    int width = 1280;               ///< --width
    int height = 720;               ///< --height
    bool fullscreen = false;        ///< --fullscreen
    std::string screenshot;         ///< --screenshot FILE: save the last frame there
    bool help = false;              ///< --help
    /// Frames per second the loop paces itself to without --fixed-dt.
    int targetFps = 60;
};

/// Outcome of parsing: options, or an error text (exit code 2).
struct AppOptionsResult {
    AppOptions options;
    std::string error;
    bool ok() const { return error.empty(); }
};

/// Parses argv (argv[0] is skipped). Unknown options, missing or malformed values are errors.
AppOptionsResult parseAppOptions(int argc, const char* const* argv);
AppOptionsResult parseAppOptions(const std::vector<std::string>& args);
/// The --help text.
std::string appUsage();

}  // namespace zs
