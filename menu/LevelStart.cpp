/*
 * Turns the stored sector results of one map into open, passed and locked buttons, and carries a
 * pressed button through to the loading of its scene. StartLocation stores map and sector, an
 * advert or a short delay follows, and NetLoadLevel then decides between the tutorial, a direct
 * load and a new online room. The online path continues in callbacks: connected, then CreateRoom,
 * then onCreatedRoom, which starts the load. The preference store links a launch with its outcome,
 * because ApplyLevelResult later reads the location written here to know which sector gets the
 * result.
 */
#include "menu/LevelStart.h"

#include "account/LoginData.h"
#include "data/PrefKeys.h"
#include "engine/core/Log.h"
#include "engine/core/ParseNumber.h"
#include "engine/prefs/PrefStore.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Object.h"
#include "engine/scene/SceneLoad.h"
#include "engine/services/Advertising.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "menu/MainMenu.h"
#include "net/RoomClient.h"

#include <algorithm>

namespace zs {

void LevelStart::describe(TypeBuilder<LevelStart>& t) {
    t.field("mapName", &LevelStart::mapName)
        .field("maxNext", &LevelStart::maxNext)
        .field("passedColor", &LevelStart::passedColor);
    t.invokable("StartLocation", &LevelStart::StartLocation)
        .invokable("StartLevelAfterAds", &LevelStart::StartLevelAfterAds)
        .invokable("NetLoadLevel", &LevelStart::NetLoadLevel)
        .invokable("NetConnect", &LevelStart::NetConnect)
        .invokable("CreateRoom", &LevelStart::CreateRoom)
        .invokable("startGame", &LevelStart::startGame)
        .invokable("LeaveGame", &LevelStart::LeaveGame)
        .invokable("ShowADafterDeath", &LevelStart::ShowADafterDeath);
}

// ---- results text -------------------------------------------------------------------------------

namespace {

// Empty text gives no parts at all, so withResult pads from nothing and parseResults leaves its
// zeros.
std::vector<std::string> splitParts(std::string_view text) {
    std::vector<std::string> parts;
    if (text.empty()) return parts;
    for (std::string_view part : splitText(text, ';')) parts.emplace_back(part);
    return parts;
}

std::string joinParts(const std::vector<std::string>& parts) {
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i) out += ';';
        out += parts[i];
    }
    return out;
}

// Parsing in 64 bits first lets the range test see a number too large for the result: "3000000000"
// becomes 0 instead of a wrapped negative value.
int32_t partValue(const std::string& part) {
    int64_t v = 0;
    if (!parseInt64(part, v) || v < INT32_MIN || v > INT32_MAX) return 0;
    return static_cast<int32_t>(v);
}

}  // namespace

// The output length follows `sectors`, not the text, so callers may index it by button. "5;x;12"
// with four sectors gives 5, 0, 12, 0, and parts beyond the sector count are ignored.
std::vector<int32_t> LevelStart::parseResults(std::string_view text, size_t sectors) {
    const std::vector<std::string> parts = splitParts(text);
    std::vector<int32_t> out(sectors, 0);
    for (size_t i = 0; i < sectors && i < parts.size(); ++i) out[i] = partValue(parts[i]);
    return out;
}

// Works on the text parts, so the other sectors keep their exact spelling, even parts that are not
// numbers. "3;0" with sector 2 and result 15 becomes "3;0;15"; an empty text with sector 0 and
// result 7 becomes "7;0".
std::string LevelStart::withResult(std::string_view text, int32_t sector, int32_t result) {
    std::vector<std::string> parts = splitParts(text);
    if (sector < 0) return std::string(text);
    // A sector beyond the stored parts (the tutorial's second sector) extends the text.
    while (parts.size() <= static_cast<size_t>(sector)) parts.emplace_back("0");
    parts[static_cast<size_t>(sector)] = std::to_string(result);
    // A text of one character reads as "no results yet" to the panel, which would start it
    // again from zeros and lose this win (a single-digit win of sector 0 on a map whose panel
    // never ran): a second part keeps it a results text.
    if (parts.size() == 1 && parts[0].size() <= 1) parts.emplace_back("0");
    return joinParts(parts);
}

// Expects "locationName" and "locationNum" to still hold the level that was played, as
// StartLocation or NetLoadLevel wrote them. With totals of 40 and a result of 7, both totals
// become 47 and the sector's part becomes 7.
bool LevelStart::ApplyLevelResult(PrefStore& prefs) {
    const int32_t r = keys::currentLocationResult.read(prefs);
    bool booked = false;
    if (r > 0) {
        keys::totalFrags.write(prefs, keys::totalFrags.read(prefs) + r);
        keys::totalFunds.write(prefs, keys::totalFunds.read(prefs) + r);
        const std::string map = keys::locationName.read(prefs);
        const int32_t sector = keys::locationNum.read(prefs);
        const DynamicPrefKey key = keys::result(map);
        if (sector < 0) {
            logWarning("Level result ", r, " of ", map, " has no sector (", sector, "); only the totals grow");
        } else {
            const std::string text = withResult(key.read(prefs), sector, r);
            key.write(prefs, text);
            logInfo("Level passed: ", text, " mapName: ", key.name);
        }
        booked = true;
    }
    // Cleared on every path, also for zero or negative results, and written before the one save
    // along with the totals. A second call then finds 0 and books nothing twice.
    keys::currentLocationResult.write(prefs, 0);
    if (!prefs.save()) logWarning("The level result could not be saved");
    return booked;
}

// ---- the panel ----------------------------------------------------------------------------------

RoomClient* LevelStart::client() const { return engine().service<RoomClient>(); }

void LevelStart::start() { prepareButtons(); }

void LevelStart::prepareButtons() {
    PrefStore* prefs = engine().service<PrefStore>();
    const DynamicPrefKey key = keys::result(mapName);
    std::string text = prefs ? key.read(*prefs) : std::string();
    // No text, or a single character, counts as a map without results. Three buttons give "0;0;0",
    // which is long enough to be kept as it is on the next visit.
    if (text.size() <= 1) {
        std::vector<std::string> zeros(mapsButtons.size(), "0");
        text = joinParts(zeros);
        if (prefs) key.write(*prefs, text);
    }
    logInfo("string: ", key.name, " :", text);
    // Sized to the buttons, which keeps the locResult[i] accesses in the loop below within range.
    locResult = parseResults(text, mapsButtons.size());
    const bool god = MainMenu::godMode(engine());
    // Counts how many unpassed sectors may still be opened. With results 12, 0, 0 and maxNext 1,
    // the first button is passed, the second uses up the allowance and the third is locked. An
    // empty button handle is skipped and uses none of it.
    int32_t open = maxNext;
    for (size_t i = 0; i < mapsButtons.size(); ++i) {
        Button* b = mapsButtons[i].get();
        if (!b) continue;
        if (locResult[i] < 1) {
            if (open > 0) {
                b->setInteractable(true);
                --open;
            } else {
                b->setInteractable(false);
            }
        } else {
            b->setInteractable(true);
            b->colors.normalColor = passedColor;
        }
        // Comes after the normal rule and before the status line, so in god mode an unpassed
        // sector also reads OPEN.
        if (god) b->setInteractable(true);
        // The button's status line, when it has one: the best result, open or locked.
        if (Transform* line = b->transform().find("Status"))
            if (auto* status = line->object().getComponent<Text>())
                status->text = locResult[i] >= 1 ? "BEST " + std::to_string(locResult[i]) : b->interactable() ? "OPEN" : "LOCKED";
    }
}

void LevelStart::StartLocation(int32_t num) {
    MainMenu::playClick(engine());
    // One launch per visit of the menu: a second press while it runs would make a second room.
    if (started_) return;
    started_ = true;
    // Stored before any launch step, since the result is booked by these two keys once the level
    // is over.
    if (PrefStore* prefs = engine().service<PrefStore>()) {
        keys::locationName.write(*prefs, mapName);
        keys::locationNum.write(*prefs, num);
        prefs->save();
    }
    locationNum = num;
    if (Object* screen = loadingScreen.get()) screen->setActive(true);
    // The advert comes before the level when a provider has one ready; it calls back here.
    Advertising* ads = engine().service<Advertising>();
    if (ads && ads->interstitialReady()) {
        // The callback runs at a later time, when this panel may be gone; the handle then yields
        // null and nothing is launched.
        Handle<LevelStart> self = handle<LevelStart>();
        ads->showInterstitial([self] {
            if (LevelStart* panel = self.get()) panel->StartLevelAfterAds();
        });
        // The callback continues the launch from here. Falling through would schedule NetLoadLevel
        // a second time.
        return;
    }
    invoke("NetLoadLevel", kLoadDelay);
}

void LevelStart::StartLevelAfterAds() {
    logInfo("StartAfterAds");
    invoke("NetLoadLevel", kLoadDelay);
}

// Reached by name through invoke, so the string in describe and the ones in the two callers must
// stay the same.
void LevelStart::NetLoadLevel() {
    LoginData* login = LoginData::instance(engine());
    DataUser* record = login ? login->record() : nullptr;
    // Without an account record the tutorial is skipped and the chosen map is played.
    if (record && record->TutorialGuide <= 0) {
        if (engine().scenes().has(kTutorialMap)) {
            login->UpdateTutorialGuide(1);
            mapName = kTutorialMap;
            // The tutorial has sectors 0 and 1, so a press on sector 5 becomes 1. The location is
            // then stored again, or the tutorial's result would be booked on the map first chosen.
            locationNum = std::clamp(locationNum, 0, kTutorialLastSector);
            if (PrefStore* prefs = engine().service<PrefStore>()) {
                keys::locationName.write(*prefs, mapName);
                keys::locationNum.write(*prefs, locationNum);
                prefs->save();
            }
        } else {
            logWarning("No tutorial scene ", kTutorialMap, "; playing ", mapName, " first");
        }
    }
    RoomClient* rc = client();
    if (!rc || rc->offlineMode()) {
        startLoading(mapName);
        return;
    }
    // Must be set before NetConnect: with a connection already up, NetConnect calls
    // onConnectedToMaster directly, and that returns at once unless a launch is under way.
    launching_ = true;
    NetConnect();
}

void LevelStart::NetConnect() {
    RoomClient* rc = client();
    if (!rc) {
        logError("No room service client; the level cannot be played online");
        return;
    }
    if (rc->connected()) {
        onConnectedToMaster();
        return;
    }
    rc->settings().gameVersion = kGameVersion;
    // Success here only means the attempt has begun; the launch goes on in onConnectedToMaster.
    if (!rc->connectUsingSettings()) logError("Cannot start a connection to the room service");
}

void LevelStart::onConnectedToMaster() {
    RoomClient* rc = client();
    if (!rc || rc->offlineMode() || !launching_) return;
    logInfo("Connected to the room service; creating a room");
    CreateRoom();
}

void LevelStart::CreateRoom() {
    // Reads mapName and locationNum as they are now, so NetLoadLevel's switch to the tutorial has
    // to come first.
    roomProps = {{"rate", 10}, {"mapName", mapName}, {"sectorID", locationNum}, {"playerName", std::string("Player's room")}};
    RoomOptions options;
    options.maxPlayers = 4;
    options.isVisible = true;
    options.isOpen = true;
    options.customRoomProperties = roomProps;
    // Names the properties meant for the lobby; "rate" is set on the room but left out of this
    // list.
    options.customRoomPropertiesForLobby = {"mapName", "sectorID", "playerName"};
    RoomClient* rc = client();
    if (!rc || rc->offlineMode()) return;
    LoginData* login = LoginData::instance(engine());
    // The account's name is preferred; without a login, or with an empty name, the client's
    // configured player name is used.
    const std::string roomName = login && !login->Tname.empty() ? login->Tname : rc->settings().playerName;
    if (!rc->createRoom(roomName, options)) logError("Cannot ask for room ", roomName);
}

void LevelStart::onCreatedRoom() {
    if (!launching_) return;
    // Cleared before loading, so a further room callback does not start a second load.
    launching_ = false;
    startLoading(mapName);
    logInfo("OnCreatedRoom");
}

// These three load directly, without the tutorial check, the stored location or the creation of a
// room.
void LevelStart::startGame() { startLoading(mapName); }
void LevelStart::LeaveGame() { startLoading(MainMenu::kSceneName); }
void LevelStart::ShowADafterDeath() { startLoading(MainMenu::kSceneName); }

void LevelStart::startLoading(const std::string& scene) { startRoutine(loadLevelRoutine(scene)); }

// The scene name is taken by value because the coroutine outlives the call that started it; a
// reference could dangle after the first co_await.
Routine LevelStart::loadLevelRoutine(std::string scene) {
    std::shared_ptr<SceneLoad> load;
    if (RoomClient* rc = client())
        load = rc->loadLevel(scene);
    else
        load = engine().scenes().loadAsync(scene);
    if (!load) {
        logError("No level scene ", scene);
        co_return;
    }
    Image* bar = MainMenu::loadingBarOf(engine());
    if (bar) bar->fillAmount = 0.f;
    while (!load->isDone()) {
        logInfo("Loading ", scene, ": ", load->progress());
        timer += engine().time().deltaTime();
        // The bar is looked up again each frame, since the menu that owns it may disappear during
        // the load. Progress is divided by 0.9 and scaled by the elapsed seconds: progress 0.45
        // gives 0.25 after half a second and 0.5 after one.
        if ((bar = MainMenu::loadingBarOf(engine())))
            bar->fillAmount = std::clamp(load->progress() / 0.9f * timer, 0.f, 1.f);
        co_await endOfFrame();
    }
}

}  // namespace zs
