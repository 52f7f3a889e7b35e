// One game for the account's tests, put together as zsurvive puts it together: preference file
// and device identity in its data folder, the content kit, the session and the account on the
// backend it is given ("embedded" or a zs-backend URL), started in the intro scene.
#pragma once

#include "account/LoginData.h"
#include "engine/scene/Engine.h"

#include <filesystem>
#include <functional>
#include <string>

namespace zs::test {

class AccountGame {
public:
    AccountGame(const std::filesystem::path& dataDir, const std::string& backend,
                const std::string& firstScene = "intro");

    LoginData& login() { return *LoginData::instance(engine); }
    /// Frames of 1/60 s (real pauses between them, so backend answers come) until `done`;
    /// false after `seconds` of wall time.
    bool runUntil(const std::function<bool()>& done, double seconds = 30);
    /// Runs until no request of the account is left unanswered.
    bool settle(double seconds = 30);
    /// Name of the active scene.
    std::string activeScene();
    /// Guest login from the intro through to the menu scene.
    bool loginToMenu();

    Engine engine;
};

}  // namespace zs::test
