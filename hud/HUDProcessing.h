// The level HUD of the local player's survivor. The weapons, the controller, the health and the
// zombies write its values (ammunition, grenades, health, armour, the peer's kill counters and
// statistics); each frame it shows them, turns the compass toward the location centre, answers
// the window keys (F1 help, F2 settings, Escape pause, Backspace exit) and watches for the end of
// the level: death first, then the kill goal. The end stores the level result, fades the music,
// plays the win or fail stinger, updates the player record and goes back to the menu scene with
// the loading bar.
#pragma once

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Handle.h"
#include "engine/core/Math.h"
#include "engine/core/Routine.h"
#include "engine/scene/Component.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Object.h"
#include "engine/scene/TypeBuilder.h"
#include "engine/ui/Text.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zs {

class Image;
class PlayerSpawn;
class RectTransform;
class SceneLoad;
class Slider;
class Toggle;
class Transform;
class ZPlayerInput;

class HUDProcessing : public Component {
public:
    /// One block per peer.
    struct Shared {
        /// Zombies killed on this peer's level (every peer counts every death).
        int i_frags_zombies = 0;
        /// Survivors killed by this peer's player.
        int i_frags_players = 0;
        /// Level statistics by key ("frags", "headshots", "frags_pistols", ...).
        std::map<std::string, int, std::less<>> fragStat;
    };
    static Shared& shared(Engine& e) { return e.shared<Shared>(); }

    /// Counts one event of statistics key `key`.
    static void UpdateStat(Engine& e, std::string_view key) {
        auto& stats = shared(e).fragStat;
        auto it = stats.find(key);
        if (it == stats.end()) stats.emplace(std::string(key), 1);
        else ++it->second;
    }

    /// The statistics keys, in the order the end windows list them, with their captions.
    struct StatRow {
        std::string_view key;
        std::string_view caption;
    };
    static const std::array<StatRow, 11> kStatRows;
    /// Kill totals at which the events are reached, by event index.
    static constexpr std::array<int32_t, 10> kKillData{0, 20, 50, 100, 150, 200, 250, 350, 500, 1000};
    /// The scene the level returns to.
    static constexpr const char* kMenuScene = "mainmenu_mob";
    /// The time scale of pause and of the settings window.
    static constexpr float kPausedTimeScale = 0.00001f;

    static void describe(TypeBuilder<HUDProcessing>& t);

    // ---- values written by the rest of the game ---------------------------------------------
    int32_t i_currentAmmo = 0;
    int32_t i_currentCartridges = 0;
    int32_t i_ammoInCartridge = 0;
    int32_t i_currentGrenades = 0;
    float f_health = 100.f;
    float f_armor = 100.f;
    int32_t i_frags = 0;

    // ---- display elements (set by the template) ---------------------------------------------
    Handle<Text> health, armor, cartridges, ammo, frags, fragsLeft, grenades, fireRate, missionObjectives;
    Handle<Image> healthSld, armorSld;
    Handle<RectTransform> decor1, decor2;
    Handle<RectTransform> compassScale, compassMarker, compassBack1, compassBack2;
    Handle<Object> pauseMenu, finishMenu, failMenu, startMenu, helpMenu, settingsMenu;
    Handle<Slider> sensX, sensY;
    Handle<Toggle> invertY, AutoFires;
    /// Shown while the survivor is near danger (may be empty).
    Handle<Object> proximityAlarm;
    /// The restricted-area alarm; its first child holds the text.
    Handle<Object> deadzoneAlarm;
    /// The seconds the restricted-area alarm shows last.
    int deadzoneSeconds = 10;
    AudioClipPtr deadzoneSound;
    std::vector<AudioClipPtr> winSounds, failSounds;
    /// The blinking "no ammunition" text.
    Handle<Object> emptyEffect;
    Handle<Object> loader;
    Handle<Image> loadingBar;
    /// The compass's north.
    Vec3 nordVector{0.f, 0.f, 1.f};
    /// The help window's text: the controls of the input in use.
    Handle<Text> helpText;
    /// The statistics tables of the finish and fail windows.
    Handle<Text> finishStats, failStats;

    // ---- internal state ---------------------------------------------------------------------
    /// The level session (set when it creates the survivor).
    Handle<PlayerSpawn> playerSpawner;
    Handle<Object> mainCam;
    Handle<Object> animatorObj;
    Handle<ZPlayerInput> pi;
    Handle<AudioSource> audio;
    Vec3 targetPosition{0.f};
    float angle1 = 0.f;
    bool pause = false;
    bool finishOnce = true;
    float timer = 0.f;
    std::vector<int32_t> killData{kKillData.begin(), kKillData.end()};

    // ---- operations -------------------------------------------------------------------------
    void start() override;
    void update() override;
    void onDestroy() override;

    /// Shows the restricted-area alarm with the seconds left, or hides it and stops the sound.
    void SetDeadzoneAlarm(bool state, int secondsToDie) {
        deadzoneSeconds = secondsToDie;
        AudioSource* src = audio.get();
        Object* alarm = deadzoneAlarm.get();
        if (!state) {
            if (src) src->stop();
        } else if (!alarm || !alarm->activeSelf()) {
            // A replica's or a bot's HUD is switched off: its alarm stays silent.
            if (src && deadzoneSound && src->isActiveAndEnabled()) {
                src->clip = deadzoneSound;
                src->play();
            }
            if (Object* near = proximityAlarm.get()) near->setActive(false);
        }
        if (alarm) {
            alarm->setActive(state);
            if (Text* t = deadzoneText()) t->text = "RESTRICTED AREA!\n" + std::to_string(secondsToDie);
        }
    }
    void SetProximityAlarm(bool state) {
        if (Object* near = proximityAlarm.get()) near->setActive(state);
    }

    /// Asks the session to end the level with result 0 (the button and Backspace).
    void ExitToMainMenu();
    /// Leaves the room and loads the menu scene under the loading bar.
    void LeaveGame();
    void ShowSettingMenu(bool open);
    void CloseObjectives();
    void CloseHelp();
    void refreshSettingsWindow();
    void setDefaultSettings();
    void ShowObjective();
    void CloseStartMenu();
    /// The help window (F1 and its on-screen button).
    void ToggleHelp();
    /// The settings window as F2 and its on-screen button switch it.
    void ToggleSettings();
    /// Pause as Escape and its on-screen button switch it.
    void TogglePause();
    void loadMainMenu();
    /// The player-record and event steps of the level end; skipped without an account service.
    void updatePlayerRecord();

    /// The event indices (1 up to the number of events) that a kill total `total` reaches,
    /// given the events' reached flags `events` (0 = not yet).
    static std::vector<int> updateEventData(std::span<const int32_t> events, int32_t total,
                                            std::span<const int32_t> thresholds);
    /// "007": at least three digits.
    static std::string threeDigits(int32_t n);
    /// The heading of camera forward `f` against north `nord`: degrees 0..360.
    static float compassHeading(const Vec3& f, const Vec3& nord);
    /// The marker's target angle about z for the direction `v` from the target to the camera
    /// and the camera forward `f` (both flat and normalised).
    static float compassMarkerAngle(const Vec3& v, const Vec3& f);
    /// The level result of a victory: the kills shared out over the room's players.
    static int32_t victoryResult(int32_t kills, int32_t players);
    /// The statistics table as the end windows show it.
    static std::string statisticsText(const Shared& s);
    /// The help text for the input in use.
    std::string controlsText() const;

    bool finishing() const { return !finishOnce; }
    /// The scene load under way (null before the exit).
    const std::shared_ptr<SceneLoad>& sceneLoad() const { return load_; }

private:
    Text* deadzoneText() const;
    void compass();
    /// "currentLocationResult" for the menu, saved at once.
    void storeResult(int32_t result);
    void setCursorFree(bool free);
    void requestInterstitial(const char* why);
    void endLevel(bool win);
    void setMenu(Handle<Object>& menu, bool shown);
    bool menuShown(const Handle<Object>& menu) const;
    Routine PlayFinishSound(bool winOrfail);
    Routine LoadSceneAsync();

    std::shared_ptr<SceneLoad> load_;
    bool leaving_ = false;
};

}  // namespace zs
