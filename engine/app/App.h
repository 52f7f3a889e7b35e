// The program's loop: builds the engine from the options, lets the game modules register
// their scenes, templates and services, loads the start scene and runs frames until the time
// or frame budget is spent or a quit is asked for.
//
// Game folders plug in as modules (a function per folder), listed once in the program's main:
//   zs::App app(options);
//   app.addModule(registerSessionModule);     // void registerSessionModule(Engine&, const AppOptions&)
//   return app.run();
#pragma once

#include "engine/app/AppOptions.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zs {

class Engine;
class Platform;

/// Registers a game folder's scenes, templates, types and services; called once before the
/// start scene loads.
using GameModule = std::function<void(Engine&, const AppOptions&)>;

class App {
public:
    /// The built-in scene loaded when --scene is not given: an empty scene.
    static constexpr const char* kEmptySceneName = "empty";

    explicit App(AppOptions options);
    ~App();

    void addModule(GameModule module);
    /// Runs to the end; returns the exit code (0 fine, 1 start-up error such as an unknown
    /// scene or unreadable script).
    int run();

    /// Valid during run() (modules get it as an argument).
    Engine* engine() const { return engine_.get(); }
    const AppOptions& options() const { return options_; }

private:
    AppOptions options_;
    std::vector<GameModule> modules_;
    std::unique_ptr<Engine> engine_;
};

/// Whole program: parses argv, handles --help and bad options (exit 2), runs App with
/// `modules`. What the program's main calls.
int runApp(int argc, const char* const* argv, const std::vector<GameModule>& modules);

}  // namespace zs
