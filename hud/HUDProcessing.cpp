/*
 * Drives the in-level display and takes a level from its objectives window to the return to the
 * menu scene. start finds the camera and the player's components, clears the shared kill counters
 * and schedules the objectives window; update then copies the counters into the widgets, reads the
 * window keys and looks for the end of the level. A death or a reached kill goal passes once
 * through endLevel, whose routine plays the closing sound, books the kills and schedules the load
 * of the menu. Pause, settings and objectives all write the same time scale, so the last write
 * wins.
 */
#include "hud/HUDProcessing.h"

#include "account/LoginData.h"
#include "data/Constants.h"
#include "data/PrefKeys.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/input/Input.h"
#include "engine/input/InputBindings.h"
#include "engine/prefs/PrefStore.h"
#include "engine/render/Camera.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneLoad.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/Transform.h"
#include "engine/services/Advertising.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Toggle.h"
#include "hud/MusicPlayer.h"
#include "net/RoomClient.h"
#include "player/PlayerMovement.h"
#include "player/ZPlayerInput.h"
#include "session/PlayerSpawn.h"
#include "weapons/GunShootingBase.h"
#include "zombies/ZSpawner.h"

#include <cmath>
#include <cstdio>

namespace zs {

// The order here is the order of the lines in statisticsText, and the keys are those looked up in
// fragStat. The count is part of the array's type, so a new row also changes the declaration.
const std::array<HUDProcessing::StatRow, 11> HUDProcessing::kStatRows{{
    {"frags", "Zombies killed"},
    {"headshots", "Headshots"},
    {"frags_pistols", "Pistol kills"},
    {"frags_556", "Rifle kills"},
    {"frags_127", "Minigun kills"},
    {"frags_shotgun", "Shotgun kills"},
    {"frags_sniper", "Sniper kills"},
    {"frags_fire", "Burned"},
    {"frags_grenade", "Grenade kills"},
    {"redeemer", "Redeemers"},
    {"airstrikes", "Airstrikes"},
}};

void HUDProcessing::describe(TypeBuilder<HUDProcessing>& t) {
    t.field("i_currentAmmo", &HUDProcessing::i_currentAmmo)
        .field("i_currentCartridges", &HUDProcessing::i_currentCartridges)
        .field("i_ammoInCartridge", &HUDProcessing::i_ammoInCartridge)
        .field("i_currentGrenades", &HUDProcessing::i_currentGrenades)
        .field("f_health", &HUDProcessing::f_health)
        .field("f_armor", &HUDProcessing::f_armor)
        .field("nordVector", &HUDProcessing::nordVector);
    // start and PlayFinishSound schedule CloseStartMenu, ShowObjective and loadMainMenu by these
    // strings, so a method renamed here must be renamed there too; the compiler does not check
    // them.
    t.invokable("ExitToMainMenu", &HUDProcessing::ExitToMainMenu)
        .invokable("LeaveGame", &HUDProcessing::LeaveGame)
        .invokable("ShowSettingMenu", &HUDProcessing::ShowSettingMenu)
        .invokable("CloseObjectives", &HUDProcessing::CloseObjectives)
        .invokable("CloseHelp", &HUDProcessing::CloseHelp)
        .invokable("refreshSettingsWindow", &HUDProcessing::refreshSettingsWindow)
        .invokable("setDefaultSettings", &HUDProcessing::setDefaultSettings)
        .invokable("ShowObjective", &HUDProcessing::ShowObjective)
        .invokable("CloseStartMenu", &HUDProcessing::CloseStartMenu)
        .invokable("ToggleHelp", &HUDProcessing::ToggleHelp)
        .invokable("ToggleSettings", &HUDProcessing::ToggleSettings)
        .invokable("TogglePause", &HUDProcessing::TogglePause)
        .invokable("loadMainMenu", &HUDProcessing::loadMainMenu);
    // The level session's exit reaches the HUD by name.
    t.handles("LeaveGame", &HUDProcessing::LeaveGame);
}

// ---- pure rules -------------------------------------------------------------------------------

std::vector<int> HUDProcessing::updateEventData(std::span<const int32_t> events, int32_t total,
                                                std::span<const int32_t> thresholds) {
    // Slot 0 is never reported, and the shorter list ends the walk. With events {0, 0, 1},
    // thresholds {0, 100, 200} and a total of 100 the result is {1}; a slot that is already
    // non-zero is passed over.
    std::vector<int> reached;
    for (size_t j = 1; j < events.size() && j < thresholds.size(); ++j)
        if (events[j] == 0 && total == thresholds[j]) reached.push_back(int(j));
    return reached;
}

std::string HUDProcessing::threeDigits(int32_t n) {
    // Three is a minimum width: 7 gives "007" and 1234 stays "1234". Sixteen bytes hold the
    // longest int32_t with its sign and terminator.
    char buf[16];
    std::snprintf(buf, sizeof buf, "%03d", n);
    return buf;
}

float HUDProcessing::compassHeading(const Vec3& f, const Vec3& nord) {
    // The turn about the vertical that takes f onto north (both lie flat; this stays defined
    // when f points due south, where a from-to rotation could pick any axis).
    float yaw = SignedAngle(f, nord, kVec3Up);
    // Moves the signed angle into a full turn: -90 becomes 270, while 90 stays 90.
    return yaw < 0.f ? yaw + 360.f : yaw;
}

// The angle between two vectors has no sign, so the cross term of x and z supplies it. With f =
// (0, 0, 1), v = (1, 0, 0) gives -90 and v = (-1, 0, 0) gives 90. compass passes v pointing from
// the centre to the camera, so a centre straight behind gives 0 and one straight ahead gives -180.
float HUDProcessing::compassMarkerAngle(const Vec3& v, const Vec3& f) {
    const float alpha = Angle(v, f);
    const float s = v.x * f.z - v.z * f.x < 0.f ? -1.f : 1.f;
    return -(s * alpha);
}

// Whole-number share per player: 50 kills among 3 players give 16. A player count of zero or less
// returns the kills undivided, which also avoids a division by zero.
int32_t HUDProcessing::victoryResult(int32_t kills, int32_t players) { return players > 0 ? kills / players : kills; }

std::string HUDProcessing::statisticsText(const Shared& s) {
    std::string out;
    for (const StatRow& row : kStatRows) {
        // find leaves the shared map untouched, and a key that was never counted is listed as 0
        // rather than left out.
        auto it = s.fragStat.find(row.key);
        const int n = it == s.fragStat.end() ? 0 : it->second;
        out += std::string(row.caption) + ": " + std::to_string(n) + "\n";
    }
    return out;
}

// Touch play gets a fixed text; otherwise the list is built from the bindings in force at the time
// of the call, so it has to be called again after they change.
std::string HUDProcessing::controlsText() const {
    const ZPlayerInput* in = pi.get();
    if ((in && in->isTouch) || input().touchSupported()) {
        return "Left part of the screen: move (drag far to run)\n"
               "Swipe down on the left: next weapon\n"
               "Double tap on the left: single / rapid fire\n"
               "Right part of the screen: look\n"
               "Double tap on the right: aim\n"
               "Middle strip: zoom\n"
               "Buttons: FIRE, GRENADE, KICK, WEAPON, PERKS\n"
               "Top buttons: pause, help, settings";
    }
    std::string out;
    const InputBindings& b = input().bindings();
    const auto describeSource = [](const InputSource& s) -> std::string {
        switch (s.kind) {
            case InputSource::Kind::Key: return s.key;
            // Any button number other than 0 and 1 is named as the middle one.
            case InputSource::Kind::MouseButton: return s.button == 0 ? "left mouse" : s.button == 1 ? "right mouse" : "middle mouse";
            case InputSource::Kind::MouseX: return "mouse left/right";
            case InputSource::Kind::MouseY: return "mouse up/down";
            case InputSource::Kind::Wheel: return "mouse wheel";
        }
        return {};
    };
    const auto sources = [&](const std::vector<InputSource>& list) {
        std::string s;
        for (const InputSource& src : list) s += (s.empty() ? "" : ", ") + describeSource(src);
        return s;
    };
    const std::pair<const char*, const char*> rows[] = {
        {"Vertical", "Move forward / back"}, {"Horizontal", "Move right / left"}, {"Mouse X", "Look"},
        {"Fire1", "Fire"},   {"Fire3", "Grenade"},  {"Melee", "Kick"},  {"Sprint", "Run"},
        {"Weapon", "Next weapon"}, {"Perks", "Perks"}, {"Aim", "Aim"}, {"Mouse ScrollWheel", "Zoom"},
    };
    for (const auto& [name, caption] : rows) {
        const InputBinding* binding = b.find(name);
        // An action without a binding loses its line instead of showing an empty one.
        if (!binding) continue;
        std::string keys = sources(binding->positive);
        // The negative side follows a slash in the same order as the caption: with w bound as
        // positive and s as negative, the line reads "Move forward / back: w / s".
        if (!binding->negative.empty()) keys += " / " + sources(binding->negative);
        out += std::string(caption) + ": " + keys + "\n";
    }
    // These keys do not come from the bindings: update tests F1, F2, Escape and Backspace
    // literally, so a change there needs a change in this text.
    out += "Page Up: camera view   F1: help   F2: settings   Escape: pause\n"
           "Backspace: leave the level   M / N: music track   = / -: volume   F8: notices";
    return out;
}

// ---- start ----------------------------------------------------------------------------------

void HUDProcessing::start() {
    if (Object* l = loader.get()) l->setActive(false);
    if (Camera* cam = Camera::main(scene())) mainCam = cam->object().handle();

    if (Object* centre = scene().findWithTag("LocationCenter")) {
        targetPosition = centre->transform().position();
        targetPosition.y = 0.f;
    } else {
        logError("HUD: the level has no object tagged \"LocationCenter\"; the compass points at the origin");
    }

    if (Object* a = proximityAlarm.get()) a->setActive(false);
    if (Object* a = deadzoneAlarm.get()) a->setActive(false);
    Transform& root = transform().root();
    if (auto* pm = root.object().getComponent<PlayerMovement>()) animatorObj = pm->animatorObj;
    if (auto* in = root.object().getComponentInChildren<ZPlayerInput>(true)) pi = in->handle<ZPlayerInput>();
    if (!audio.get()) {
        auto* src = getComponent<AudioSource>();
        if (!src) src = &object().addComponent<AudioSource>();
        // A blend of 0 makes the sound flat, so it is equally loud wherever the object stands in
        // the level.
        src->spatialBlend = 0.f;
        src->playOnAwake = false;
        src->loop = false;
        audio = src->handle<AudioSource>();
    }

    i_currentAmmo = 0;
    i_currentCartridges = 0;
    i_frags = 0;
    // These counters belong to the engine, not to this component, so they still hold the previous
    // level's kills here; left alone, they would count towards the new goal.
    Shared& s = shared(engine());
    s.i_frags_zombies = 0;
    s.i_frags_players = 0;
    // The first loop also clears keys that have no row in kStatRows; the second makes sure that
    // every row has an entry.
    for (auto& [key, n] : s.fragStat) n = 0;
    for (const StatRow& row : kStatRows) s.fragStat[std::string(row.key)] = 0;
    // PlayFinishSound raises this flag at the end of a level, so the next level has to lower it
    // again.
    MusicPlayer::shared(engine()).stopTrigger = false;

    if (PrefStore* prefs = engine().service<PrefStore>(); prefs && keys::FirstTimeLaunch.read(*prefs) == 0) {
        keys::FirstTimeLaunch.write(*prefs, 1);
        if (!prefs->save()) logError("HUD: the preference store could not be saved");
    }

    // This listener and the three below look the player component up at each change instead of
    // keeping a pointer, so a player without one is simply skipped.
    if (Slider* x = sensX.get())
        x->onValueChanged.addListener([this](float v) {
            if (auto* pm = transform().root().object().getComponent<PlayerMovement>()) pm->SensitivityXChanged(v);
        });
    if (Slider* y = sensY.get())
        y->onValueChanged.addListener([this](float v) {
            if (auto* pm = transform().root().object().getComponent<PlayerMovement>()) pm->SensitivityYChanged(v);
        });
    if (Toggle* t = invertY.get())
        t->onValueChanged.addListener([this](bool on) {
            if (auto* pm = transform().root().object().getComponent<PlayerMovement>()) pm->InvertYChanged(on);
        });
    if (Toggle* t = AutoFires.get())
        t->onValueChanged.addListener([this](bool on) {
            if (auto* pm = transform().root().object().getComponent<PlayerMovement>()) pm->AutoFire = on;
        });
    if (Text* t = helpText.get()) t->text = controlsText();

    // The delays decide the order, not the lines: the objectives window opens after 1 and is
    // closed after 10.
    invoke("CloseStartMenu", 10.f);
    invoke("ShowObjective", 1.f);
}

void HUDProcessing::onDestroy() {
    // Whatever way the level is left (its end, the room, quitting), the next scene runs at speed.
    time().setTimeScale(1.f);
}

// ---- each frame -------------------------------------------------------------------------------

void HUDProcessing::update() {
    ZSpawner::Shared& spawn = ZSpawner::shared(engine());
    const ZPlayerInput* in = pi.get();

    // Three bars stand for a semiAutoRate below 0.5; one bar covers the rest, including a player
    // without an input component.
    if (Text* t = fireRate.get()) t->text = in && in->semiAutoRate < 0.5f ? "_\n_\n_" : "_";
    compass();
    if (Text* t = cartridges.get()) t->text = std::to_string(i_currentAmmo);
    // Loaded rounds plus the spare cartridges times their size: 12 loaded and 3 cartridges of 30
    // show "102".
    if (Text* t = ammo.get()) t->text = threeDigits(i_currentAmmo + i_currentCartridges * i_ammoInCartridge);

    const Shared& s = shared(engine());
    // Must be summed before the victory test at the end of this method, which reads i_frags.
    i_frags = s.i_frags_zombies + s.i_frags_players;
    if (Text* t = frags.get()) t->text = threeDigits(i_frags);
    if (Text* t = fragsLeft.get()) t->text = std::to_string(spawn.zombiesGoal - i_frags);
    if (Text* t = grenades.get()) t->text = std::to_string(i_currentGrenades);

    // The step is per frame, not per second, so the time scale has no effect on it. decor2 turns
    // the other way at twice the rate: after 100 frames they stand 40 and -80 degrees from their
    // start.
    angle1 += 0.4f;
    if (RectTransform* d = decor1.get()) d->transform().setLocalRotation(Euler(0.f, 0.f, angle1));
    if (RectTransform* d = decor2.get()) d->transform().setLocalRotation(Euler(0.f, 0.f, -2.f * angle1));

    // Only the bar is clamped: an armour of 150 fills it completely while the number beside it
    // reads 150.
    if (Image* i = armorSld.get()) i->fillAmount = Clamp01(f_armor / 100.f);
    if (Text* t = armor.get()) t->text = std::to_string(int(std::lround(f_armor)));
    if (Image* i = healthSld.get()) i->fillAmount = Clamp01(f_health / 100.f);
    if (Text* t = health.get()) t->text = std::to_string(int(std::lround(f_health)));

    if (Object* e = emptyEffect.get()) {
        // Spare cartridges count as well, so an empty weapon with one cartridge left does not
        // raise the effect.
        const bool empty = i_currentCartridges + i_currentAmmo < 1;
        // Switched only when the state changes, so the object is not activated anew each frame.
        if (e->activeSelf() != empty) e->setActive(empty);
    }

    const Input& keysIn = input();
    if (keysIn.getKeyDown("f1")) ToggleHelp();
    if (keysIn.getKeyDown("f2")) ToggleSettings();
    if (keysIn.getKeyDown("escape")) TogglePause();
    if (keysIn.getKeyDown("backspace")) ExitToMainMenu();

    // finishOnce is shared with the victory test below and lets just one of them through. Death
    // comes first, so dying in the frame that reaches the goal counts as a loss.
    if (f_health <= 0.f && finishOnce) {
        logInfo("Died!");
        requestInterstitial("death");
        // A loss is stored as -1, where a win stores the figure from victoryResult.
        storeResult(-1);
        finishOnce = false;
        setMenu(finishMenu, false);
        setMenu(failMenu, true);
        endLevel(false);
    }
    if (i_frags >= spawn.zombiesGoal && finishOnce) {
        const RoomClient* rc = engine().service<RoomClient>();
        // Outside a room the level counts as played by one, so the result is the full kill count;
        // in a room of 4, 100 kills store 25.
        const int players = rc && rc->inRoom() ? rc->playerCount() : 1;
        const int32_t result = victoryResult(i_frags, players);
        logInfo("Victory! Kills: ", i_frags, ", players: ", players, ", result: ", result);
        storeResult(result);
        finishOnce = false;
        setMenu(finishMenu, true);
        endLevel(true);
    }
}

// Without a preference store the result is dropped, and a failed save is only logged; the end of
// the level goes on in both cases.
void HUDProcessing::storeResult(int32_t result) {
    PrefStore* prefs = engine().service<PrefStore>();
    if (!prefs) return;
    keys::currentLocationResult.write(*prefs, result);
    if (!prefs->save()) logError("HUD: the level result could not be saved");
}

void HUDProcessing::compass() {
    const Object* cam = mainCam.get();
    if (!cam) return;
    const auto flat = [](Vec3 d) {
        d.y = 0.f;
        // Standing on the centre or looking straight up or down leaves almost no horizontal
        // length, and normalising that would divide by nearly zero; such a direction becomes the
        // zero vector.
        return Magnitude(d) < 0.00001f ? kVec3Zero : Normalized(d);
    };
    const Vec3 camPos = cam->transform().position();
    const Vec3 v = flat(camPos - targetPosition);
    const Vec3 f = flat(cam->transform().forward());
    const float c = compassHeading(f, nordVector);
    // Each frame covers a quarter of the remaining turn, so an error of 40 degrees shrinks to 30
    // and then 22.5. Blending rotations instead of angles takes the short way across north, where
    // the heading jumps from 360 to 0.
    if (RectTransform* r = compassScale.get())
        r->transform().setLocalRotation(Slerp(r->transform().localRotation(), Euler(0.f, 0.f, -c), 0.25f));
    if (RectTransform* r = compassMarker.get())
        r->transform().setLocalRotation(Slerp(r->transform().localRotation(), Euler(0.f, 0.f, compassMarkerAngle(v, f)), 0.4f));
    if (RectTransform* b1 = compassBack1.get()) {
        // The current angle is read back and moved on by 10 degrees per second of game time, so
        // the ring slows with the game. The second ring mirrors the first and moves only when the
        // first exists.
        Vec3 e = EulerAngles(b1->transform().localRotation());
        e.z += time().deltaTime() * 10.f;
        b1->transform().setLocalRotation(Euler(e));
        if (RectTransform* b2 = compassBack2.get()) b2->transform().setLocalRotation(Euler(-e));
    }
}

// ---- windows ---------------------------------------------------------------------------------

bool HUDProcessing::menuShown(const Handle<Object>& menu) const {
    // Looks at the window's own flag and not at its parents; a handle without an object counts as
    // closed.
    const Object* o = menu.get();
    return o && o->activeSelf();
}

void HUDProcessing::setMenu(Handle<Object>& menu, bool shown) {
    // A window that is not assigned is skipped, so callers need no check of their own.
    if (Object* o = menu.get()) o->setActive(shown);
}

void HUDProcessing::setCursorFree(bool free) {
    input().setCursorLocked(!free);
    input().setCursorVisible(free);
}

void HUDProcessing::requestInterstitial(const char* why) {
    Advertising* ads = engine().service<Advertising>();
    // A missing service and an advert that is not ready end the same way: one log line, and the
    // caller carries on without waiting.
    if (!ads || !ads->interstitialReady()) {
        logInfo("Interstitial (", why, "): not ready");
        return;
    }
    // The callback can run after this call has returned, so it owns a copy of the text instead of
    // the caller's pointer.
    std::string reason = why;
    ads->showInterstitial([reason] { logInfo("Interstitial (", reason, ") closed"); });
}

void HUDProcessing::ToggleHelp() {
    Object* help = helpMenu.get();
    if (!help) return;
    help->setActive(!help->activeSelf());
    // The text is rebuilt at each opening, so it follows bindings that have changed since start.
    if (help->activeSelf())
        if (Text* t = helpText.get()) t->text = controlsText();
    // The settings window gives way; closed as F2 closes it, or the game would stay stopped
    // with firing forbidden and no window left to close.
    if (menuShown(settingsMenu)) {
        ShowSettingMenu(false);
        GunShootingBase::shared(engine()).forbidShoot = false;
    }
    if (!help->activeSelf()) setCursorFree(false);
}

void HUDProcessing::ToggleSettings() {
    setMenu(startMenu, false);
    setMenu(helpMenu, false);
    // Read before ShowSettingMenu changes it; the cursor and the firing ban below follow the same
    // value.
    const bool open = !menuShown(settingsMenu);
    ShowSettingMenu(open);
    refreshSettingsWindow();
    setCursorFree(open);
    // While the window is open the pointer is free and firing is off; ToggleHelp clears the same
    // shared flag when it closes this window.
    GunShootingBase::shared(engine()).forbidShoot = open;
}

void HUDProcessing::TogglePause() {
    // The flag is kept apart from the window's state because CloseStartMenu reads it to decide
    // whether it may restore the speed.
    pause = !pause;
    setMenu(pauseMenu, pause);
    if (pause) {
        requestInterstitial("pause");
        time().setTimeScale(kPausedTimeScale);
    } else {
        time().setTimeScale(1.f);
    }
}

// Handles the window, the advert and the speed only; ToggleHelp and ToggleSettings set the cursor
// and the firing ban themselves.
void HUDProcessing::ShowSettingMenu(bool open) {
    setMenu(settingsMenu, open);
    if (open) {
        requestInterstitial("settings");
        time().setTimeScale(kPausedTimeScale);
    } else {
        time().setTimeScale(1.f);
    }
}

void HUDProcessing::CloseObjectives() {
    // ShowObjective may have slowed the game to a tenth, so closing its window brings back full
    // speed.
    time().setTimeScale(1.f);
    setMenu(startMenu, false);
}

void HUDProcessing::CloseHelp() { setMenu(helpMenu, false); }

// The setters without notification keep the listeners added in start from treating a stored value
// as a change made by the player. The two switches are stored as numbers, and anything above 0 is
// on.
void HUDProcessing::refreshSettingsWindow() {
    const PrefStore* prefs = engine().service<PrefStore>();
    if (!prefs) return;
    if (Slider* s = sensX.get()) s->setValueWithoutNotify(keys::SensX.read(*prefs));
    if (Slider* s = sensY.get()) s->setValueWithoutNotify(keys::SensY.read(*prefs));
    if (Toggle* t = invertY.get()) t->setIsOnWithoutNotify(keys::InvertY.read(*prefs) > 0.f);
    if (Toggle* t = AutoFires.get()) t->setIsOnWithoutNotify(keys::AutoFire.read(*prefs) > 0.f);
}

void HUDProcessing::setDefaultSettings() {
    if (PrefStore* prefs = engine().service<PrefStore>()) {
        keys::SensX.write(*prefs, 2.f);
        keys::SensY.write(*prefs, 2.f);
        // Off is written as -1, which refreshSettingsWindow reads as not above 0.
        keys::InvertY.write(*prefs, -1.f);
        keys::AutoFire.write(*prefs, -1.f);
    }
    refreshSettingsWindow();
}

void HUDProcessing::ShowObjective() {
    // Without a store the lookup uses the key "null" and sector 0. A location that has no text is
    // logged and gets the general sentence below, so the window still opens with the goal in it.
    std::string key = "null";
    int32_t sector = 0;
    if (const PrefStore* prefs = engine().service<PrefStore>()) {
        key = keys::locationName.read(*prefs);
        sector = keys::locationNum.read(*prefs);
    }
    const std::string location = Constants::locationKey(key, sector);
    const std::string_view* text = Constants::objectives.find(location);
    if (!text) logError("HUD: no objectives text for the location ", location);
    if (Text* t = missionObjectives.get())
        t->text = std::string(text ? *text : std::string_view("Kill the zombies.")) +
                  "\n\nExpected number of zombies: ~ " + std::to_string(ZSpawner::shared(engine()).zombiesGoal);
    setMenu(startMenu, true);
    // A phone (a touch screen) plays on slowly until the player taps the window away.
    time().setTimeScale(input().touchSupported() ? 0.1f : 1.f);
}

void HUDProcessing::CloseStartMenu() {
    // Has to be read before the window is hidden. If ToggleSettings already hid it, this is false
    // and the speed set for the settings stays as it is.
    const bool wasOpen = menuShown(startMenu);
    setMenu(startMenu, false);
    // On a phone the open window holds the game at a tenth of its speed; hiding it by itself
    // must not leave the game slowed with no window left to tap away.
    if (wasOpen && !pause && time().timeScale() == 0.1f) time().setTimeScale(1.f);
}

// The text is expected on the alarm's first child; no alarm, no child or no Text there gives
// nullptr, which callers must check.
Text* HUDProcessing::deadzoneText() const {
    const Object* alarm = deadzoneAlarm.get();
    if (!alarm || alarm->transform().children().empty()) return nullptr;
    return alarm->transform().children().front()->object().getComponent<Text>();
}

// ---- the end of the level ---------------------------------------------------------------------

void HUDProcessing::endLevel(bool win) {
    // Pause or the settings window may be open: the end plays at speed.
    pause = false;
    setMenu(pauseMenu, false);
    setMenu(settingsMenu, false);
    setMenu(helpMenu, false);
    // The end window replaces the alarms (and their sound makes way for the stinger).
    SetDeadzoneAlarm(false, 0);
    SetProximityAlarm(false);
    time().setTimeScale(1.f);
    const std::string stats = statisticsText(shared(engine()));
    // Both end windows have their own statistics text, and only the one belonging to the shown
    // window is filled.
    if (Text* t = (win ? finishStats : failStats).get()) t->text = stats;
    startRoutine(PlayFinishSound(win));
}

// Runs once per level, because both callers of endLevel lower finishOnce first. The wait counts
// game time, which is why endLevel restores the speed before starting it.
Routine HUDProcessing::PlayFinishSound(bool winOrfail) {
    MusicPlayer::shared(engine()).stopTrigger = true;
    co_await waitSeconds(2.f);
    const std::vector<AudioClipPtr>& clips = winOrfail ? winSounds : failSounds;
    float length = 0.f;
    if (!clips.empty()) {
        // The upper bound is capped at 2 however long the list is: five clips give 2, a single
        // clip gives 1.
        const AudioClipPtr& clip = clips[size_t(random().range(0, int(std::min<size_t>(clips.size(), 2))))];
        if (AudioSource* src = audio.get(); src && clip) {
            src->stop();
            src->clip = clip;
            src->play();
            length = clip->length();
        }
    } else {
        logWarning("HUD: no ", winOrfail ? "win" : "fail", " sounds");
    }
    updatePlayerRecord();
    // length stays 0 when nothing could be played, so the menu follows after 1 second; a clip of
    // 4.5 seconds makes it 5.5.
    invoke("loadMainMenu", length + 1.f);
}

void HUDProcessing::updatePlayerRecord() {
    // The experience, the adventure or multiplayer kill totals and the events live in the
    // player's account; a peer without one (or whose record never loaded) has nothing to book.
    LoginData* login = LoginData::instance(engine());
    if (!login || !login->record()) {
        logInfo("Player record: no account on this device, the level's kills are not booked");
        return;
    }
    // The update calls take new totals, not gains: a stored 120 with 15 earned in this level is
    // passed on as 135.
    const int32_t exp = login->record()->Exp + login->expKill;
    if (login->modeStage)
        login->UpdateMultiplayerKill(login->record()->MultiplayerKill + login->MULzombieKiller);
    else
        login->UpdateAdventureKill(login->record()->AdventureKill + login->ADVzombieKiller);
    login->UpdateExpKill(exp);

    // The record is read again after the updates above, so the threshold test works on the values
    // they left in it.
    const DataUser& rec = *login->record();
    std::vector<int32_t> events;
    for (const DataEvent& e : rec.Dataevent) events.push_back(e.Events);
    // Two methods differ only in their first letter: the local rule picks the slots, and the
    // account's method sets each to 1, the non-zero value that the rule passes over.
    for (int j : updateEventData(events, rec.AdventureKill + rec.MultiplayerKill, killData)) login->UpdateEventData(j, 1);
}

void HUDProcessing::loadMainMenu() {
    LeaveGame();
    requestInterstitial("leaving");
}

// Goes through the level session when there is one, first by the stored handle and then by a
// search of the scene; leaving directly is the last resort.
void HUDProcessing::ExitToMainMenu() {
    if (PlayerSpawn* session = playerSpawner.get()) {
        session->ExitToMainMenu(0);
        return;
    }
    if (auto* found = scene().findObjectOfType<PlayerSpawn>()) {
        found->ExitToMainMenu(0);
        return;
    }
    logWarning("HUD: no level session; leaving directly");
    LeaveGame();
}

void HUDProcessing::LeaveGame() {
    // Several paths lead here, among them the button, the session's message and the scheduled
    // loadMainMenu, so a second call must not start a second load.
    if (leaving_) return;
    leaving_ = true;
    time().setTimeScale(1.f);
    // The room is left before the load is started, so the peer does not stay in it while the menu
    // loads.
    if (RoomClient* rc = engine().service<RoomClient>(); rc && rc->inRoom()) rc->leaveRoom();
    startRoutine(LoadSceneAsync());
}

Routine HUDProcessing::LoadSceneAsync() {
    load_ = engine().scenes().loadAsync(kMenuScene);
    // Without a menu scene the routine ends before the loading screen is shown.
    if (!load_) {
        logError("HUD: no menu scene ", kMenuScene);
        co_return;
    }
    if (Object* l = loader.get()) l->setActive(true);
    if (Image* bar = loadingBar.get()) bar->fillAmount = 0.f;
    // load_ is a member and the routine is suspended between passes, so it is tested again each
    // time before use.
    while (load_ && !load_->isDone()) {
        co_await endOfFrame();
        const float progress = load_->progress();
        logInfo("Loading ", kMenuScene, ": ", progress);
        timer += time().unscaledDeltaTime();
        // Progress counts as full at 0.9 and is scaled by the real seconds in timer, so a fast
        // load still fills the bar gradually: progress 0.9 with timer at 0.5 shows half. The clamp
        // holds the bar at full once the product passes 1.
        if (Image* bar = loadingBar.get()) bar->fillAmount = Clamp01(progress / 0.9f * timer);
    }
}

}  // namespace zs
