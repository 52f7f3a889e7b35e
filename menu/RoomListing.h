// The join list of the menu's online mode: the lobby's open rooms as rows ("1.    map2-1 ...
// Player's room"), a tap on a row joins that room and loads its level at once; a second entry
// joins any open room and plays the survival map.
#pragma once

#include "engine/core/Handle.h"
#include "engine/scene/Component.h"
#include "engine/scene/TypeBuilder.h"
#include "net/RoomCallbacks.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zs {

class Object;
class RectTransform;
class RoomClient;

class RoomListing : public Component, public RoomCallbacks {
public:
    static constexpr const char* kRandomMap = "map_survive";
    static constexpr float kRowHeight = 30.f;

    static void describe(TypeBuilder<RoomListing>& t);

    /// The scrolling container of the rows.
    Handle<RectTransform> Content;
    /// Template of a row: a button with a Text child; one copy per room.
    std::string itemTemplate = "menu_room_row";

    void JoinPressed();
    void NetConnect();
    void GetRoomList();
    void JoinAndStart(const std::string& mapName, int32_t locNum, const std::string& roomName);
    void JoinRandom();

    void onConnectedToMaster() override;
    void onJoinedLobby() override;
    void onRoomListUpdate(const std::vector<RoomInfo>& rooms) override;
    void onJoinedRoom() override;

    /// `next` - `len` spaces, or "" when `next` is not above `len`.
    static std::string genTabs(int next, int len);
    /// The text of row `k` (0 for the first).
    static std::string rowText(int k, const std::string& map, int32_t sector, const std::string& playerName);

private:
    RoomClient* client() const;
    void loadLevel(const std::string& scene);
    /// The list was asked for: only then does a connection join the lobby.
    bool wanted_ = false;
};

}  // namespace zs
