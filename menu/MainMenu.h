// The controller of the main menu scene "mainmenu_mob". At creation it applies the device
// settings (clearing the preference store when its layout version changed), the frame rate
// and the render resolution, and god mode; at start it books the last level's result, loads
// the weapon table and dresses the menu character. It switches between the screens (main,
// levels, weapons, boxes, outfits, daily rewards, ranking, events, login, rate me, settings),
// moving the camera and the character for each, keeps the graphics settings, leaves the game
// and runs the hidden god-mode switch: more than kGodTaps taps on the version caption within
// one 3-second watch, or the debug chord (kDebugChord held) that clears the whole store.
#pragma once

#include "data/WeaponsClass.h"
#include "engine/core/Handle.h"
#include "engine/core/Routine.h"
#include "engine/scene/Component.h"
#include "engine/scene/Engine.h"
#include "engine/scene/TypeBuilder.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace zs {

class AudioSource;
class Graphic;
class Image;
class MenuCharacter;
class MenuTextField;
class Object;
class PrefStore;
class Text;
class Toggle;
class Transform;

class MainMenu : public Component {
public:
    static constexpr const char* kSceneName = "mainmenu_mob";
    /// Taps within one watch that must be exceeded to flip god mode.
    static constexpr int32_t kGodTaps = 5;
    static constexpr float kGodWatchSeconds = 3.f;
    /// Keys held together for the debug flush of the whole store.
    static constexpr std::array<const char*, 3> kDebugChord = {"left ctrl", "left shift", "f12"};

    struct Shared {
        Handle<MainMenu> instance;
        bool godMode = false;
    };
    static Shared& shared(Engine& e) { return e.shared<Shared>(); }
    static MainMenu* instance(Engine& e) { return shared(e).instance.get(); }
    static bool godMode(Engine& e) { return shared(e).godMode; }
    /// The menu click of the interface sound player (silent without one).
    static void playClick(Engine& e);
    /// The live menu's loading bar, or nullptr.
    static Image* loadingBarOf(Engine& e);
    /// Opens `url` with the desktop's opener; false when it could not be started. Tests
    /// replace it.
    static std::function<bool(const std::string& url)>& storeOpener();

    static void describe(TypeBuilder<MainMenu>& t);

    // ---- screens (scene settings) ---------------------------------------------------------------
    Handle<Object> menucontainer, levelsContainer, weaponsContainer, gachaContainer, outfitContainer, dailyContainer,
        rankContainer, eventContainer, loginContainer, rateContainer;
    Handle<Object> SettingsWindow, restartButton;
    std::array<Handle<Toggle>, 3> resolSettings;
    Handle<Toggle> rtShadows, showFPS;
    Handle<Object> multiplayerIndy, singleIndy, joinBtn, joinList;
    Handle<Object> leaveADS;
    Handle<Object> LoginInMenu;
    Handle<Image> logo;
    float col_r = 1.f, col_g = 1.f, col_b = 1.f, col_a = 1.f;
    Handle<Text> Version;
    Handle<AudioSource> godClip;
    Handle<Object> cameraFirst;
    std::array<Handle<Object>, 5> cameraPOS;
    Handle<Object> characterPlayer;
    std::array<Handle<Object>, 2> characterPosPlayer;
    Handle<Image> loadingBar;
    Handle<Text> totalFrags, totalFunds, otGemsValue;
    Handle<Image> gachaOpenButton;
    // ---- profile texts --------------------------------------------------------------------------
    Handle<Text> nameText, expText, ticketText, statsText, flagText;
    Handle<Image> expBar;
    // ---- the e-mail link form -------------------------------------------------------------------
    Handle<MenuTextField> loginUser, loginMail, loginPassword;

    int32_t atOnce = 0;
    float resolGain = 1.f;
    bool isMultiplayer = false;
    int32_t godCounter = 0;
    WeaponsClass wpClass;
    /// The render size the resolution gain asks for (native size × gain).
    int32_t renderWidth = 0, renderHeight = 0;
    /// Store page of the rate prompt: this prefix and the product name.
    std::string storePagePrefix = "https://play.google.com/store/apps/details?id=";
    std::string productName = "com.zsurvive.game";
    /// The version caption's text before the god-mode state.
    std::string versionText = "v1.5";

    void awake() override;
    void start() override;
    void onDestroy() override;

    void OpenMenuContainer();
    void OpenLevelsContainer(bool isMult);
    void OpenWeaponsContainer();
    void OpenGachaContainer();
    void OpenOutfitContainer();
    void OpenDailyContainer(bool open);
    void OpenLoginContainer(bool open);
    void OpenRateContainer(bool open);
    void OpenRankContainer(bool open);
    void OpenEventContainer(bool open);
    void OpenSettings(bool state);
    void ChangeCamera(int32_t change);
    void CharacterChangedPos(int32_t change);
    void GraphicSetting(float gain);
    void SetRTShadows(bool state);
    void SetShowFPS(bool state);
    void LeaveGame();
    void QuitGame();
    void CloseLeavePanel();
    void rateMeClick();
    void noRateClick();
    void godModeEnabler();
    void UpdateDataBackend();
    /// The e-mail form's link button: the account checks the three fields and links.
    void loginEmail();

    /// The store page the rate prompt opens.
    std::string storePage() const;
    /// The watcher's check, once per watch (the routine calls it every kGodWatchSeconds).
    void watchGodMode();

private:
    PrefStore* prefs() const;
    void setGodMode(bool on, bool announce);
    void dimLogo();
    void setLogoAlpha(float alpha);
    void show(const Handle<Object>& screen, bool on);
    /// Shows or hides a popup screen with the click.
    void popup(const Handle<Object>& screen, bool open);
    Routine godWatcher();
    int listener_ = 0;
    /// The logo's inner graphics and their own alphas.
    std::vector<std::pair<Handle<Graphic>, float>> logoAlphas_;
};

}  // namespace zs
