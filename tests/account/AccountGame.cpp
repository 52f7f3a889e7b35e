/*
 * Assembles a whole headless game for a test and drives it frame by frame. The constructor sets up
 * the services before it loads the first scene, since the scene's components look them up;
 * runUntil() then advances the game, and settle() and loginToMenu() are waits built on it.
 */
#include "tests/account/AccountGame.h"

#include "content/ContentModule.h"
#include "engine/app/AppOptions.h"
#include "engine/audio/AudioSystem.h"
#include "engine/prefs/PrefStore.h"
#include "engine/scene/Scene.h"
#include "intro/IntroManager.h"
#include "session/SessionModule.h"
#include "tests/support/TestSupport.h"

namespace zs::test {

AccountGame::AccountGame(const std::filesystem::path& dataDir, const std::string& backend,
                         const std::string& firstScene) {
    // Preferences and device identity share this folder, so a second game on the same folder
    // starts as the same device.
    std::filesystem::create_directories(dataDir);
    engine.setService(std::make_unique<PrefStore>(dataDir / PrefStore::kFileName));
    AudioSystem::install(engine, true);
    registerContent(engine);
    AppOptions options;
    options.headless = true;
    options.offline = true;
    options.scene = firstScene;
    options.dataDir = dataDir.string();
    options.backend = backend;
    installSession(engine, options);
    installAccount(engine, options);
    engine.scenes().load(firstScene);
}

bool AccountGame::runUntil(const std::function<bool()>& done, double seconds) {
    // The 2 ms pause allows at most about 500 frames a wall second, or some 8 seconds of game
    // time.
    return zs::test::runUntil([this] { engine.runFrame(1.f / 60.f); }, done, seconds,
                              std::chrono::milliseconds(2));
}

bool AccountGame::settle(double seconds) {
    return runUntil([this] { return login().pending() == 0; }, seconds);
}

std::string AccountGame::activeScene() {
    Scene* s = engine.scenes().activeScene();
    return s ? s->name() : std::string();
}

bool AccountGame::loginToMenu() {
    IntroManager* intro = IntroManager::instance(engine);
    // Without an intro in the game there is nothing to log in with, and the caller gets false at
    // once.
    if (!intro) return false;
    intro->loginAsGuest();
    return runUntil([this] { return activeScene() == IntroManager::kMenuScene; });
}

}  // namespace zs::test
