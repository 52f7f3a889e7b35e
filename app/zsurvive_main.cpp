// Entry point of zsurvive: picks the platform, lists the game modules, runs the loop.
#include "account/LoginData.h"
#include "content/ContentModule.h"
#include "content/LevelScene.h"
#include "engine/app/App.h"
#include "engine/app/Platform.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Log.h"
#include "engine/core/UserDataDir.h"
#include "engine/platform/WindowedPlatform.h"
#include "engine/prefs/PrefStore.h"
#include "engine/scene/Engine.h"
#include "session/SessionModule.h"

#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

namespace {

// --data, else the player's default folder.
std::filesystem::path dataFolder(const zs::AppOptions& options) {
    return std::filesystem::path(options.dataDir.empty() ? zs::defaultUserDataDir() : options.dataDir);
}

}  // namespace

int main(int argc, char** argv) {
    zs::setWindowedPlatformFactory(&zs::createWindowedPlatform);
    // Each game folder adds its registration function here: void(Engine&, const AppOptions&).
    std::vector<zs::GameModule> modules = {};
    // The device's preference store: --prefs, else the file in the user data folder.
    modules.push_back([](zs::Engine& engine, const zs::AppOptions& options) {
        const std::filesystem::path dir = dataFolder(options);
        std::error_code ec;
        std::filesystem::create_directories(dir, ec);
        if (ec) zs::logWarning("Cannot create the data folder ", dir.string(), ": ", ec.message());
        std::filesystem::path file = options.prefsFile.empty() ? dir / zs::PrefStore::kFileName
                                                               : std::filesystem::path(options.prefsFile);
        engine.setService<zs::PrefStore>(std::make_unique<zs::PrefStore>(file));
    });
    std::vector<const char*> args(argv, argv + argc);
    // Sound device (silent headless) and its synthesised clips, then the content kit.
    modules.push_back([](zs::Engine& engine, const zs::AppOptions& options) {
        if (!engine.findSystem<zs::AudioSystem>()) zs::AudioSystem::install(engine, options.headless);
        zs::registerContent(engine);
        // Levels keep their navigation meshes next to the player's other files.
        zs::LevelScene::setNavCacheFolder(engine, (dataFolder(options) / "navmesh").string());
    });
    // With a window and no scene asked for, start in the intro (login, then the menu).
    auto given = [&](const char* option) {
        const size_t n = std::strlen(option);
        for (int i = 1; i < argc; ++i)
            if (std::strncmp(argv[i], option, n) == 0 && (argv[i][n] == '\0' || argv[i][n] == '=')) return true;
        return false;
    };
    if (!given("--scene") && !given("--headless")) {
        args.push_back("--scene");
        args.push_back("intro");
    }
    // After the content: the level scenes and templates exist, and the location keys are set
    // before the start scene loads.
    modules.push_back([](zs::Engine& engine, const zs::AppOptions& options) { zs::installSession(engine, options); });
    // The account lives across every scene; the intro logs it in, the menu and the HUD use it.
    modules.push_back([](zs::Engine& engine, const zs::AppOptions& options) { zs::installAccount(engine, options); });
    return zs::runApp(static_cast<int>(args.size()), args.data(), modules);
}
