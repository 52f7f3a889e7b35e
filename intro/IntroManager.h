// The intro scene's flow: the login panel six seconds after the start, the guest login handed to
// the account, a black cover while the account is fetched, then the main menu "mainmenu_mob"
// loaded behind the loading panel whose bar follows the real load. A failed login lifts the cover
// again so the guest button (or playing offline) stays in reach under the error.
#pragma once

#include "engine/core/Handle.h"
#include "engine/core/Routine.h"
#include "engine/scene/Component.h"
#include "engine/scene/Engine.h"
#include "engine/scene/TypeBuilder.h"

#include <memory>

namespace zs {

class Image;
class Object;
class SceneLoad;

class IntroManager : public Component {
public:
    static constexpr const char* kMenuScene = "mainmenu_mob";
    /// Seconds after the start until the login panel shows.
    static constexpr float kLoginPanelDelay = 6.f;

    struct Shared {
        Handle<IntroManager> instance;
    };
    /// The intro of this peer's loaded intro scene, or nullptr.
    static IntroManager* instance(Engine& e) { return e.shared<Shared>().instance.get(); }

    static void describe(TypeBuilder<IntroManager>& t);
    void awake() override;
    void start() override;
    void onDestroy() override;

    Handle<Object> panelLogin;    ///< the login panel with the guest button
    Handle<Object> panelLoading;  ///< the loading panel
    Handle<Object> panelBlack;    ///< the cover while the account is fetched
    Handle<Image> progressBar;    ///< the loading bar (fill 0..1)
    float timer = 0.f;            ///< seconds since the loading started

    void panelLog();
    /// Shows the login panel as well (the account's data is being checked).
    void CheckingData();
    void openPanelLogin(bool open);
    void openPanelLoading(bool open);
    void openPanelBlack(bool open);
    /// The guest button: click, then the account's guest login.
    void loginAsGuest();
    /// The quit button: click, then the program ends.
    void QuitGame();
    /// Loads the menu (the account's ready record, or playing offline).
    void startGame();
    /// Fill of the bar for a load at `progress` (0..0.9 while loading) after `timer` seconds.
    static float barFill(float progress, float timer);
    /// The menu load under way, nullptr before startGame.
    const std::shared_ptr<SceneLoad>& menuLoad() const { return load_; }

private:
    Routine LoadSceneAsync();
    void onAccountEvent(int event);
    void click();

    std::shared_ptr<SceneLoad> load_;
    bool loading_ = false;
    int subscription_ = 0;
};

}  // namespace zs
