/*
 * Runs the menu scene: it restores the settings, switches between screens, shows the player's
 * profile and handles leaving, rating and god mode. awake registers this menu in the state shared
 * per engine and reads the store; start then follows the account's events, books the last level's
 * result and dresses the figure. Screen methods are called by name from the interface and mostly
 * show one container while hiding others. Account events lead back to UpdateDataBackend, which
 * redraws the profile. Level panels use the static helpers here for the click sound, the loading
 * bar and the god mode flag.
 */
#include "menu/MainMenu.h"

#include "account/LoginData.h"
#include "data/Constants.h"
#include "data/PrefKeys.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/prefs/PrefStore.h"
#include "engine/scene/Object.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "hud/AUController.h"
#include "menu/LevelStart.h"
#include "menu/MenuCharacter.h"
#include "menu/MenuTextField.h"
#include "net/RoomClient.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <thread>

extern char** environ;

namespace zs {

namespace {

// The order matches the toggles in resolSettings: awake pairs them by index, and OpenSettings
// picks index 0, 1 or 2 by the same order. A toggle added there needs a gain here.
constexpr std::array<float, 3> kResolGains = {1.f, 0.75f, 0.5f};

// The desktop's opener, started without a shell so the address is one argument and nothing
// in it is interpreted. Some openers wait for the browser, so a thread of its own reaps it and
// the menu goes on.
bool openWithDesktop(const std::string& url) {
    // rfind with position 0 tests only the start of the text, so it works as a prefix check.
    // Spaces, quotes, backticks, dollar signs and backslashes anywhere in the address also cause a
    // refusal.
    if (url.rfind("https://", 0) != 0 || url.find_first_of(" \t\r\n\"'`$\\") != std::string::npos) {
        logError("Store page \"", url, "\" is not a plain https address; not opened");
        return false;
    }
    // Without an X or Wayland display there is nowhere to show a browser, so no process is
    // started.
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
        logInfo("No desktop to open the store page ", url);
        return false;
    }
    std::string program = "xdg-open";
    // posix_spawnp wants an array of mutable char pointers ended by null, hence the cast. Both
    // strings must stay alive until the call returns.
    std::vector<char*> argv = {program.data(), const_cast<char*>(url.c_str()), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
        logError("Cannot start xdg-open for the store page");
        return false;
    }
    // The pid is copied into the thread because this function returns before the opener ends.
    // Detaching is required: destroying a joinable std::thread ends the program. Without the wait,
    // the finished child would stay a zombie.
    std::thread([pid] {
        int status = 0;
        waitpid(pid, &status, 0);
    }).detach();
    // True says that the opener was started, not that a page appeared.
    return true;
}

}  // namespace

// Returns a reference to one function shared by the whole process, so assigning to it replaces the
// opener. It may also be set empty, which rateMeClick checks before calling.
std::function<bool(const std::string&)>& MainMenu::storeOpener() {
    static std::function<bool(const std::string&)> opener = openWithDesktop;
    return opener;
}

void MainMenu::playClick(Engine& e) {
    if (AUController* au = AUController::instance(e)) au->audioChanged(0);
}

// Null both when there is no menu and when the menu has no bar; the level loading routine copes
// with either on each frame.
Image* MainMenu::loadingBarOf(Engine& e) {
    MainMenu* menu = instance(e);
    return menu ? menu->loadingBar.get() : nullptr;
}

void MainMenu::describe(TypeBuilder<MainMenu>& t) {
    t.field("storePagePrefix", &MainMenu::storePagePrefix).field("productName", &MainMenu::productName);
    t.invokable("OpenMenuContainer", &MainMenu::OpenMenuContainer)
        .invokable("OpenLevelsContainer", &MainMenu::OpenLevelsContainer)
        .invokable("OpenWeaponsContainer", &MainMenu::OpenWeaponsContainer)
        .invokable("OpenGachaContainer", &MainMenu::OpenGachaContainer)
        .invokable("OpenOutfitContainer", &MainMenu::OpenOutfitContainer)
        .invokable("OpenDailyContainer", &MainMenu::OpenDailyContainer)
        .invokable("OpenLoginContainer", &MainMenu::OpenLoginContainer)
        .invokable("OpenRateContainer", &MainMenu::OpenRateContainer)
        .invokable("OpenRankContainer", &MainMenu::OpenRankContainer)
        .invokable("OpenEventContainer", &MainMenu::OpenEventContainer)
        .invokable("OpenSettings", &MainMenu::OpenSettings)
        .invokable("ChangeCamera", &MainMenu::ChangeCamera)
        .invokable("CharacterChangedPos", &MainMenu::CharacterChangedPos)
        .invokable("GraphicSetting", &MainMenu::GraphicSetting)
        .invokable("SetRTShadows", &MainMenu::SetRTShadows)
        .invokable("SetShowFPS", &MainMenu::SetShowFPS)
        .invokable("LeaveGame", &MainMenu::LeaveGame)
        .invokable("QuitGame", &MainMenu::QuitGame)
        .invokable("CloseLeavePanel", &MainMenu::CloseLeavePanel)
        .invokable("rateMeClick", &MainMenu::rateMeClick)
        .invokable("noRateClick", &MainMenu::noRateClick)
        .invokable("godModeEnabler", &MainMenu::godModeEnabler)
        .invokable("UpdateDataBackend", &MainMenu::UpdateDataBackend)
        .invokable("loginEmail", &MainMenu::loginEmail);
}

PrefStore* MainMenu::prefs() const { return engine().service<PrefStore>(); }

// An empty or expired handle is ignored, which lets the screen methods list containers that a
// scene may not have.
void MainMenu::show(const Handle<Object>& screen, bool on) {
    if (Object* o = screen.get()) o->setActive(on);
}

// ---- creation and start -------------------------------------------------------------------------

void MainMenu::awake() {
    shared(engine()).instance = handle<MainMenu>();
    PrefStore* store = prefs();
    const int width = engine().input().screenWidth();
    const int height = engine().input().screenHeight();
    if (store) {
        // Read before the possible flush below, so this visit still uses the link state that
        // deleteAll would erase.
        atOnce = keys::linkin.read(*store);
        // A different settings version clears the whole store, level results included, and not
        // just the graphics settings. The new version is written right after, so the next start
        // does not clear it again.
        if (keys::Version.read(*store) != keys::kSettingsVersion) {
            store->deleteAll();
            keys::Version.write(*store, keys::kSettingsVersion);
            keys::nativeWidth.write(*store, width);
            keys::nativeHeight.write(*store, height);
            // This game runs on no iPhone: the half resolution of every other platform.
            keys::resolGain.write(*store, keys::kResolGainAfterFlush);
            logInfo("Settings flushed. Native res: ", width, "x", height);
            if (!store->save()) logWarning("The flushed settings could not be saved");
        }
    }
    // The current screen size stands in when no native size is stored or there is no store.
    const int nativeW = store ? keys::nativeWidth.read(*store, width) : width;
    const int nativeH = store ? keys::nativeHeight.read(*store, height) : height;
    resolGain = store ? keys::resolGain.read(*store) : keys::resolGain.def;
    // The fraction is cut off, not rounded: a native 1366 by 768 at gain 0.75 gives 1024 by 576.
    renderWidth = static_cast<int32_t>(static_cast<float>(nativeW) * resolGain);
    renderHeight = static_cast<int32_t>(static_cast<float>(nativeH) * resolGain);
    engine().input().setCursorVisible(true);
    logInfo("ResolGain (Menu): ", resolGain);

    // The toggle listeners hold a handle instead of `this`, so a toggle that outlives the menu
    // calls nothing.
    Handle<MainMenu> self = handle<MainMenu>();
    if (Toggle* t = rtShadows.get())
        t->onValueChanged.addListener([self](bool on) {
            if (MainMenu* m = self.get()) m->SetRTShadows(on);
        });
    if (Toggle* t = showFPS.get())
        t->onValueChanged.addListener([self](bool on) {
            if (MainMenu* m = self.get()) m->SetShowFPS(on);
        });
    // Each listener carries its own gain and ignores being switched off. Moving from one
    // resolution toggle to another therefore stores one gain, that of the toggle now on.
    for (size_t i = 0; i < resolSettings.size(); ++i)
        if (Toggle* t = resolSettings[i].get())
            t->onValueChanged.addListener([self, gain = kResolGains[i]](bool on) {
                if (MainMenu* m = self.get(); m && on) m->GraphicSetting(gain);
            });

    // Restores the stored mode quietly: the flag and version text are set, but no sound is played
    // and nothing is written back.
    setGodMode(store && keys::godmode.read(*store) > 0, false);
}

void MainMenu::start() {
    LoginData* login = LoginData::instance(engine());
    if (login) {
        Handle<MainMenu> self = handle<MainMenu>();
        // The subscription number is kept so that onDestroy can end it; the handle covers an event
        // that arrives after the menu is gone.
        listener_ = login->subscribe([self](LoginData::Event e) {
            MainMenu* m = self.get();
            if (!m) return;
            using E = LoginData::Event;
            if (e == E::BalancesChanged || e == E::RecordReady || e == E::AccountInfo || e == E::DisplayNameChanged)
                m->UpdateDataBackend();
            if (e == E::EmailLinked) {
                // Linking counts as done for this visit, and both login screens close without the
                // player pressing anything.
                m->atOnce = 1;
                m->show(m->LoginInMenu, false);
                m->show(m->loginContainer, false);
            }
        });
        // Started straight in the menu (no intro), nobody is logged in: nothing to ask for.
        if (!login->loggedInBackendId.empty())
            login->GetVirtualCurrencies();
        else
            logInfo("Menu: not logged in to the game backend; no balances");
    }
    // The login offer appears while the link flag is 0.
    show(LoginInMenu, atOnce == 0);
    const DataUser* record = login ? login->record() : nullptr;
    if (record && record->RateMe == 0) show(rateContainer, true);
    startRoutine(godWatcher());
    if (PrefStore* store = prefs()) {
        // Books the result of the level just left. It clears the pending value, so returning to
        // the menu again adds nothing.
        LevelStart::ApplyLevelResult(*store);
        wpClass = Constants::LoadWeaponsClass(*store, WeaponsClass());
    }
    engine().input().setCursorLocked(false);
    engine().input().setCursorVisible(true);
    if (Object* figure = characterPlayer.get()) {
        if (auto* character = figure->getComponentInChildren<MenuCharacter>(true)) {
            // The record's weapon when the player owns it, else the armed pistol.
            int32_t weapon = record ? record->CurrentWeapon : -1;
            // Checks the bounds before the lookup, since the record's weapon number comes from the
            // account and the list from the local store.
            const auto owned = [&](int32_t n) {
                return n >= 0 && static_cast<size_t>(n) < wpClass.wConf.size() && wpClass.wConf[static_cast<size_t>(n)].avail;
            };
            if (!owned(weapon)) {
                weapon = -1;
                // Takes the first armed weapon, then lets any later armed one with a slot above 0
                // replace it. Armed weapons 0, 3 and 5 in slots 0, 1 and 2 end with 5. With none
                // armed, -1 is passed on.
                for (size_t i = 0; i < wpClass.wConf.size(); ++i)
                    if (wpClass.wConf[i].en && (weapon < 0 || wpClass.wConf[i].slot > 0)) weapon = static_cast<int32_t>(i);
            }
            character->showWeapon(weapon);
            character->dress(record ? record->CurrentSkins : 0, record ? record->CurrentColors : 0);
        }
    }
    // Runs after wpClass is loaded, because the profile text counts the owned weapons from it.
    UpdateDataBackend();
}

void MainMenu::onDestroy() {
    if (LoginData* login = LoginData::instance(engine()); login && listener_) login->unsubscribe(listener_);
    listener_ = 0;
    // Cleared only while it still points here, so a newer menu that has already registered itself
    // in awake is not lost.
    if (shared(engine()).instance.get() == this) shared(engine()).instance = {};
}

// ---- screens ------------------------------------------------------------------------------------

void MainMenu::ChangeCamera(int32_t change) {
    Object* cam = cameraFirst.get();
    // Poses are chosen by index: 0 for the menu, 1 levels, 2 weapons, 3 gacha, 4 outfit. An index
    // out of range or an empty handle gives no pose, and the camera stays where it is.
    Object* pose = change >= 0 && static_cast<size_t>(change) < cameraPOS.size() ? cameraPOS[static_cast<size_t>(change)].get() : nullptr;
    if (cam && pose) cam->transform().setPositionAndRotation(pose->transform().position(), pose->transform().rotation());
}

// Pose 0 is used for the menu and 1 for the outfit screen. As with the camera, an unknown index
// leaves the figure in place.
void MainMenu::CharacterChangedPos(int32_t change) {
    Object* figure = characterPlayer.get();
    Object* pose = change >= 0 && static_cast<size_t>(change) < characterPosPlayer.size()
                       ? characterPosPlayer[static_cast<size_t>(change)].get()
                       : nullptr;
    if (figure && pose) figure->transform().setPositionAndRotation(pose->transform().position(), pose->transform().rotation());
}

// The alpha of each child graphic is recorded once, on the first call, and later fades start from
// that record. A child at 0.8 goes to 0.08 when dimmed and back to 0.8; scaling its current value
// instead would shrink it further with each fade.
void MainMenu::setLogoAlpha(float alpha) {
    col_a = alpha;
    Image* l = logo.get();
    if (!l) return;
    l->color = Color(col_r, col_g, col_b, col_a);
    // The logo's lettering and backing fade with it.
    if (logoAlphas_.empty())
        for (Graphic* g : l->object().getComponentsInChildren<Graphic>(true))
            if (g != l) logoAlphas_.emplace_back(g->handle<Graphic>(), g->color.a);
    for (const auto& [g, a] : logoAlphas_)
        if (Graphic* graphic = g.get()) graphic->color.a = a * col_a;
}

void MainMenu::dimLogo() { setLogoAlpha(0.1f); }

// The way back from the other screens, so it undoes what they change: camera, figure, logo and
// containers. The login and rating popups are not in the list and stay as they are.
void MainMenu::OpenMenuContainer() {
    playClick(engine());
    ChangeCamera(0);
    CharacterChangedPos(0);
    for (const Handle<Object>* s : {&levelsContainer, &weaponsContainer, &gachaContainer, &outfitContainer, &dailyContainer,
                                    &rankContainer, &eventContainer, &SettingsWindow, &joinList})
        show(*s, false);
    setLogoAlpha(1.f);
    show(menucontainer, true);
    show(multiplayerIndy, true);
    show(singleIndy, true);
}

void MainMenu::OpenLevelsContainer(bool isMult) {
    playClick(engine());
    ChangeCamera(1);
    show(menucontainer, false);
    isMultiplayer = isMult;
    const bool offline = !isMult;
    // The offline flag set here is what LevelStart later reads to choose between a direct load and
    // a room. A live connection is dropped before switching to offline mode.
    if (RoomClient* rc = engine().service<RoomClient>()) {
        if (offline && rc->connected() && !rc->offlineMode()) rc->disconnect();
        rc->setOfflineMode(offline);
    }
    show(singleIndy, offline);
    show(multiplayerIndy, !offline);
    show(joinBtn, !offline);
    show(joinList, false);
    logInfo("Offline mode: ", offline ? "True" : "False");
    if (LoginData* login = LoginData::instance(engine())) login->modeStage = isMult;
    dimLogo();
    show(levelsContainer, true);
    show(weaponsContainer, false);
    show(SettingsWindow, false);
}

void MainMenu::OpenWeaponsContainer() {
    playClick(engine());
    ChangeCamera(2);
    show(menucontainer, false);
    dimLogo();
    show(levelsContainer, false);
    show(weaponsContainer, true);
    show(SettingsWindow, false);
}

void MainMenu::OpenGachaContainer() {
    playClick(engine());
    ChangeCamera(3);
    show(menucontainer, false);
    show(gachaContainer, true);
    LoginData* login = LoginData::instance(engine());
    // Judged once, at opening: without a login or with no tickets the button cannot be pressed.
    if (Image* b = gachaOpenButton.get())
        if (auto* button = b->object().getComponent<Button>()) button->setInteractable(login && login->ticket > 0);
}

void MainMenu::OpenOutfitContainer() {
    playClick(engine());
    ChangeCamera(4);
    CharacterChangedPos(1);
    show(menucontainer, false);
    show(outfitContainer, true);
}

// Unlike the full screens, a popup lies over whatever is open: the camera, the logo and the other
// containers are left alone.
void MainMenu::popup(const Handle<Object>& screen, bool open) {
    playClick(engine());
    show(screen, open);
}

void MainMenu::OpenDailyContainer(bool open) { popup(dailyContainer, open); }
void MainMenu::OpenLoginContainer(bool open) { popup(loginContainer, open); }
void MainMenu::OpenRateContainer(bool open) { popup(rateContainer, open); }
void MainMenu::OpenEventContainer(bool open) { popup(eventContainer, open); }

// The ranking is requested on opening only; closing makes no request.
void MainMenu::OpenRankContainer(bool open) {
    popup(rankContainer, open);
    if (LoginData* login = LoginData::instance(engine()); login && open) login->RequestLeaderboardActive();
}

// ---- settings -----------------------------------------------------------------------------------

void MainMenu::OpenSettings(bool state) {
    playClick(engine());
    if (state) {
        show(levelsContainer, false);
        show(weaponsContainer, false);
        // The toggles are set without notifying, here and below. Their listeners would otherwise
        // store a setting and show the restart button although the player changed nothing.
        for (const Handle<Toggle>& t : resolSettings)
            if (Toggle* toggle = t.get()) toggle->setIsOnWithoutNotify(false);
        // The tests run from high to low with strict comparisons, so 1 picks index 0, exactly 0.75
        // picks 1, and 0.5 or less picks 2. The gain compared is the one read in awake, which is
        // the one in force.
        size_t pick = 2;
        if (resolGain > 0.75f) {
            pick = 0;
            logInfo("resolGain = 1f");
        } else if (resolGain > 0.5f) {
            pick = 1;
            logInfo("resolGain = 0.75f");
        } else {
            logInfo("resolGain = 0.5f");
        }
        if (Toggle* t = resolSettings[pick].get()) t->setIsOnWithoutNotify(true);
        show(restartButton, false);
        const PrefStore* store = prefs();
        if (Toggle* t = rtShadows.get()) t->setIsOnWithoutNotify(store && keys::RTShadows.read(*store) > 0);
        if (Toggle* t = showFPS.get()) t->setIsOnWithoutNotify(store && keys::showFPS.read(*store) > 0);
    }
    show(SettingsWindow, state);
}

// Changes the stored gain and nothing else. The render size was worked out in awake, so the choice
// takes effect when that runs again, and the restart button tells the player so.
void MainMenu::GraphicSetting(float gain) {
    logInfo("Settings resolGain: ", gain);
    if (PrefStore* store = prefs()) {
        keys::resolGain.write(*store, gain);
        store->save();
    }
    show(restartButton, true);
}

// Stored as 1 or 0 and saved at once; OpenSettings reads any value above 0 as on.
void MainMenu::SetRTShadows(bool state) {
    if (PrefStore* store = prefs()) {
        keys::RTShadows.write(*store, state ? 1 : 0);
        store->save();
    }
}

void MainMenu::SetShowFPS(bool state) {
    if (PrefStore* store = prefs()) {
        keys::showFPS.write(*store, state ? 1 : 0);
        store->save();
    }
}

// ---- leaving and rating -------------------------------------------------------------------------

void MainMenu::LeaveGame() {
    playClick(engine());
    const PrefStore* store = prefs();
    // A player with "adsPassed" above 0 quits at once. Everyone else, also when there is no store,
    // gets the leave panel first.
    if (store && keys::adsPassed.read(*store) > 0)
        QuitGame();
    else
        show(leaveADS, true);
}

void MainMenu::QuitGame() {
    logInfo("Quit from the menu");
    engine().requestQuit();
}

void MainMenu::CloseLeavePanel() {
    playClick(engine());
    show(leaveADS, false);
}

// Joined without a separator, so the prefix must already contain everything up to the product
// name.
std::string MainMenu::storePage() const { return storePagePrefix + productName; }

void MainMenu::rateMeClick() {
    playClick(engine());
    const std::string page = storePage();
    logInfo("Store page: ", page);
    if (auto& opener = storeOpener(); opener) opener(page);
    // Reported to the account whether or not the page could be opened, since the opener's answer
    // is not used.
    if (LoginData* login = LoginData::instance(engine())) login->AddRateUs(1);
    show(rateContainer, false);
}

// Tells the account nothing, so while the record's RateMe stays 0 the question comes back at the
// next start of the menu.
void MainMenu::noRateClick() {
    playClick(engine());
    logInfo("TIDAK UNTUK SAAT INI");
    show(rateContainer, false);
}

// ---- god mode -----------------------------------------------------------------------------------

void MainMenu::godModeEnabler() {
    // Only counts; watchGodMode judges the count and resets it at the end of each interval.
    ++godCounter;
    logInfo("GodCounter: ", godCounter);
}

// With `announce` false this just applies the state. With it true, the change is also heard, when
// turned on, and stored for the next start.
void MainMenu::setGodMode(bool on, bool announce) {
    shared(engine()).godMode = on;
    if (Text* v = Version.get()) v->text = versionText + (on ? "   GOD mode ON" : (announce ? "   GOD mode off" : ""));
    if (!announce) return;
    if (on)
        if (AudioSource* clip = godClip.get()) clip->play();
    if (PrefStore* store = prefs()) {
        keys::godmode.write(*store, on ? 1 : 0);
        store->save();
    }
    logInfo(on ? "GOD mode ON" : "GOD mode off");
}

void MainMenu::watchGodMode() {
    // The count must exceed kGodTaps within a single interval, and the same gesture turns the mode
    // on and off. Resetting it afterwards keeps slow, scattered taps from adding up.
    if (godCounter > kGodTaps) setGodMode(!godMode(engine()), true);
    godCounter = 0;
    const Input& in = engine().input();
    // All keys of the chord must be down at the moment of this check, so they have to be held
    // until the interval ends. The chord list must not be empty: all_of is true for an empty
    // range, and the store would be cleared every time.
    if (std::all_of(kDebugChord.begin(), kDebugChord.end(), [&](const char* key) { return in.getKey(key); })) {
        logError("Flush local stat");
        if (PrefStore* store = prefs()) {
            store->deleteAll();
            store->save();
        }
    }
}

// Waits in real time, so the interval does not depend on the game's time scale.
Routine MainMenu::godWatcher() {
    while (true) {
        co_await waitRealSeconds(kGodWatchSeconds);
        watchGodMode();
    }
}

// ---- profile ------------------------------------------------------------------------------------

void MainMenu::UpdateDataBackend() {
    LoginData* login = LoginData::instance(engine());
    if (!login) return;
    DataUser* record = login->record();
    if (Text* t = nameText.get()) t->text = login->Tname.empty() ? "Guest" : login->Tname;
    const std::string gems = std::to_string(login->gems) + " z";
    if (Text* t = totalFrags.get()) t->text = gems;
    if (Text* t = totalFunds.get()) t->text = gems;
    if (Text* t = ticketText.get()) t->text = std::to_string(login->ticket);
    if (Text* t = otGemsValue.get()) t->text = std::to_string(login->gems);
    if (Text* t = flagText.get()) t->text = login->locationFlag.empty() ? "No Flag" : login->locationFlag;
    // Name, gems, tickets and flag come from the login itself and are already shown; everything
    // below needs the record.
    if (!record) return;
    if (Text* t = expText.get()) t->text = std::to_string(record->Exp) + " / " + std::to_string(record->ExpTotal);
    // A level takes 100 points, so 45 fills the bar to 0.45; the clamp holds it at full above
    // that.
    if (Image* b = expBar.get()) b->fillAmount = std::clamp(static_cast<float>(record->Exp) / 100.f, 0.f, 1.f);
    int32_t owned = 0;
    for (const WPStruct& w : wpClass.wConf)
        if (w.avail) ++owned;
    if (Text* t = statsText.get())
        t->text = "ID: " + login->loggedInBackendId + "\nName: " + login->Tname + "\nLevel: " + std::to_string(record->ExpTotal) +
                  "\nAdventure kills: " + std::to_string(record->AdventureKill) +
                  "\nOnline kills: " + std::to_string(record->MultiplayerKill) + "\nWeapons: " + std::to_string(owned);
    // Adventure and online kills are submitted as one score, and a player with no kills submits
    // none.
    const int32_t kills = record->AdventureKill + record->MultiplayerKill;
    if (kills != 0) login->SubmitScoreActive(kills);
    if (record->TutorialGuide <= 0) show(multiplayerIndy, false);
    // Enough points raise the level: Exp 100 with ExpTotal 4 becomes Exp 0 with ExpTotal 5. The
    // new level is computed before the updates, and the record is fetched again after them,
    // because the old pointer may no longer be valid.
    if (record->Exp >= 100) {
        const int32_t level = record->ExpTotal + 1;
        login->UpdateExpKill(0);
        login->UpdateExpTotal(level);
        if ((record = login->record()) == nullptr) return;
    }
    // Set a second time because a level gained just above has put the points back to 0.
    if (Image* b = expBar.get()) b->fillAmount = std::clamp(static_cast<float>(record->Exp) / 100.f, 0.f, 1.f);
    if (Object* figure = characterPlayer.get())
        if (auto* character = figure->getComponentInChildren<MenuCharacter>(true))
            character->dress(record->CurrentSkins, record->CurrentColors);
}

void MainMenu::loginEmail() {
    LoginData* login = LoginData::instance(engine());
    if (!login) {
        logError("No account to link an e-mail to");
        return;
    }
    // A missing input field yields an empty string, so the login call gets all three values and
    // has to judge them itself.
    const auto field = [](const Handle<MenuTextField>& f) { return f.get() ? f.get()->text : std::string(); };
    login->loginEmail(field(loginUser), field(loginMail), field(loginPassword));
}

}  // namespace zs
