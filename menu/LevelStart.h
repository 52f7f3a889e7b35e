// One map panel of the level screen: a button per sector of the map, opened by the sector
// results kept in the preference store ("result_" + map name), and the launch of a sector:
// alone in the offline room, or online in a new room that the room browser lists. The first
// level a player ever starts is the tutorial. Also the rule by which the menu books a finished
// level's result into the map's sector results.
#pragma once

#include "engine/core/Handle.h"
#include "engine/core/Math.h"
#include "engine/core/Routine.h"
#include "engine/scene/Component.h"
#include "engine/scene/TypeBuilder.h"
#include "net/RoomCallbacks.h"
#include "net/protocol/NetValue.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zs {

class Button;
class Object;
class PrefStore;
class RoomClient;
class SceneLoad;

class LevelStart : public Component, public RoomCallbacks {
public:
    static constexpr const char* kTutorialMap = "map_tutor";
    static constexpr int32_t kTutorialLastSector = 1;
    static constexpr const char* kGameVersion = "1.5";
    static constexpr float kLoadDelay = 0.5f;

    static void describe(TypeBuilder<LevelStart>& t);

    std::string mapName;
    Handle<Object> loadingScreen;
    std::vector<Handle<Button>> mapsButtons;
    std::vector<int32_t> locResult;
    int32_t maxNext = 1;
    float timer = 0.f;
    Color passedColor{0.7f, 0.f, 0.f, 0.7f};
    int32_t locationNum = 0;
    NetProperties roomProps;

    void start() override;

    /// A sector button: stores the location, shows the loading screen, then launches.
    void StartLocation(int32_t num);
    void StartLevelAfterAds();
    void NetLoadLevel();
    void NetConnect();
    void CreateRoom();
    void startGame();
    void LeaveGame();
    void ShowADafterDeath();

    void onConnectedToMaster() override;
    void onCreatedRoom() override;

    /// Opens and colours the sector buttons from the stored results (run at start).
    void prepareButtons();

    // ---- the sector results text ----------------------------------------------------------------
    /// One result per sector: the parts of `text` split at ";", a part that is not a number
    /// read as 0, missing parts 0.
    static std::vector<int32_t> parseResults(std::string_view text, size_t sectors);
    /// `text` with part `sector` replaced by `result`; missing parts up to it are zeros.
    static std::string withResult(std::string_view text, int32_t sector, int32_t result);
    /// Books "currentLocationResult" into the totals and the sector results when it is above 0,
    /// then sets it back to 0; the store is saved. True when a result was booked.
    static bool ApplyLevelResult(PrefStore& prefs);

private:
    RoomClient* client() const;
    Routine loadLevelRoutine(std::string scene);
    void startLoading(const std::string& scene);
    /// A launch is under way: only then do the room callbacks create a room.
    bool launching_ = false;
    bool started_ = false;
};

}  // namespace zs
