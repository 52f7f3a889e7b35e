/*
 * Drives the intro from account events and button calls, by switching three panels and starting
 * one scene load. awake() subscribes to the account, whose events arrive in onAccountEvent; a
 * ready record leads to startGame, as does a direct call. loading_ guards the load: while it is
 * set, further starts, guest logins and login failures change nothing.
 */
#include "intro/IntroManager.h"

#include "account/LoginData.h"
#include "engine/core/Log.h"
#include "engine/scene/Object.h"
#include "engine/scene/SceneLoad.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Image.h"
#include "hud/AUController.h"

#include <algorithm>

namespace zs {

void IntroManager::describe(TypeBuilder<IntroManager>& t) {
    t.field("timer", &IntroManager::timer);
    t.invokable("panelLog", &IntroManager::panelLog);
    t.invokable("CheckingData", &IntroManager::CheckingData);
    t.invokable("openPanelLogin", &IntroManager::openPanelLogin);
    t.invokable("openPanelLoading", &IntroManager::openPanelLoading);
    t.invokable("openPanelBlack", &IntroManager::openPanelBlack);
    t.invokable("loginAsGuest", &IntroManager::loginAsGuest);
    t.invokable("QuitGame", &IntroManager::QuitGame);
    t.invokable("startGame", &IntroManager::startGame);
}

void IntroManager::awake() {
    engine().shared<Shared>().instance = handle<IntroManager>();
    LoginData* login = LoginData::instance(engine());
    if (!login) return;
    // The account's buttons click through the one interface-sound player.
    Engine* e = &engine();
    // Captures the engine, not this component, because onDestroy does not take the click function
    // back from the account.
    login->setClickSound([e] {
        if (AUController* au = AUController::instance(*e)) au->audioChanged(0);
    });
    Handle<IntroManager> self = handle<IntroManager>();
    // Holds a handle rather than a raw pointer, so an event that comes after the intro is gone
    // finds null and does nothing.
    subscription_ = login->subscribe([self](LoginData::Event event) {
        if (IntroManager* intro = self.get()) intro->onAccountEvent(static_cast<int>(event));
    });
}

void IntroManager::start() { invoke("panelLog", kLoginPanelDelay); }

void IntroManager::onDestroy() {
    // A zero subscription_ means awake() found no account, so there is nothing to undo.
    if (LoginData* login = LoginData::instance(engine()); login && subscription_) login->unsubscribe(subscription_);
    subscription_ = 0;
}

void IntroManager::onAccountEvent(int value) {
    switch (static_cast<LoginData::Event>(value)) {
    case LoginData::Event::LoggedIn: openPanelBlack(true); break;
    case LoginData::Event::RecordReady:
        openPanelBlack(false);
        openPanelLoading(true);
        startGame();
        break;
    case LoginData::Event::Failed:
        // Nothing retries by itself: the player presses the guest button again or plays offline.
        if (!loading_) {
            openPanelBlack(false);
            openPanelLogin(true);
        }
        break;
    default: break;
    }
}

void IntroManager::panelLog() { openPanelLogin(true); }

void IntroManager::CheckingData() { openPanelLogin(true); }

void IntroManager::openPanelLogin(bool open) {
    if (Object* o = panelLogin.get()) o->setActive(open);
}

void IntroManager::openPanelLoading(bool open) {
    if (Object* o = panelLoading.get()) o->setActive(open);
}

void IntroManager::openPanelBlack(bool open) {
    if (Object* o = panelBlack.get()) o->setActive(open);
}

void IntroManager::click() {
    if (AUController* au = AUController::instance(engine())) au->audioChanged(0);
}

void IntroManager::loginAsGuest() {
    click();
    if (loading_) return;
    if (LoginData* login = LoginData::instance(engine()))
        login->LoginAsGuest();
    else
        logError("No account in this game: the guest login cannot start");
}

void IntroManager::QuitGame() {
    click();
    engine().requestQuit();
}

void IntroManager::startGame() {
    if (loading_) return;
    // Set before the routine starts, since the routine first waits a frame and a second call could
    // otherwise start another load.
    loading_ = true;
    openPanelLogin(false);
    openPanelLoading(true);
    startRoutine(LoadSceneAsync());
}

// During the first second the timer holds the bar back: progress 0.9 after 0.5 s fills half. Later
// the clamp caps it, so 0.45 after 3 s is already full.
float IntroManager::barFill(float progress, float timer) { return std::clamp(progress / 0.9f * timer, 0.f, 1.f); }

Routine IntroManager::LoadSceneAsync() {
    co_await nextFrame();
    load_ = engine().scenes().loadAsync(kMenuScene);
    Image* bar = progressBar.get();
    if (bar) bar->fillAmount = 0.f;
    if (!load_) {
        // Lowered so that startGame can be called again after a load that did not begin.
        loading_ = false;
        co_return;
    }
    while (!load_->isDone()) {
        timer += time().deltaTime();
        // The handle is resolved again after each wait, as the bar may have been destroyed
        // meanwhile.
        if ((bar = progressBar.get())) bar->fillAmount = barFill(load_->progress(), timer);
        co_await nextFrame();
    }
    // Only a failure lowers loading_ here; after a successful load it stays set, so later calls of
    // startGame are ignored.
    if (load_->failed()) {
        logError("The menu scene ", kMenuScene, " could not be loaded");
        loading_ = false;
        openPanelLoading(false);
        openPanelLogin(true);
    }
}

}  // namespace zs
