/*
 * Lists the open rooms as rows and turns a tap into a join request followed by a level load.
 * NetConnect records that the list is wanted, then connects or, when already connected, goes
 * straight on; from there the client's callbacks carry the chain through the lobby to the room
 * list. Until the list is wanted those callbacks do nothing, so a connection made for another
 * purpose does not pull the client into the lobby. GetRoomList rebuilds the rows from the client's
 * current list, and joining stores the map and sector in the preferences before the level is
 * loaded.
 */
#include "menu/RoomListing.h"

#include "data/PrefKeys.h"
#include "engine/core/Log.h"
#include "engine/prefs/PrefStore.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Object.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "menu/LevelStart.h"
#include "net/RoomClient.h"

namespace zs {

void RoomListing::describe(TypeBuilder<RoomListing>& t) {
    t.field("itemTemplate", &RoomListing::itemTemplate);
    t.invokable("JoinPressed", &RoomListing::JoinPressed)
        .invokable("NetConnect", &RoomListing::NetConnect)
        .invokable("GetRoomList", &RoomListing::GetRoomList)
        .invokable("JoinRandom", &RoomListing::JoinRandom);
}

RoomClient* RoomListing::client() const { return engine().service<RoomClient>(); }

std::string RoomListing::genTabs(int next, int len) {
    return next > len ? std::string(static_cast<size_t>(next - len), ' ') : std::string();
}

// Pads by columns counted in characters: for k = 0, "1. " is filled to 6, "map2-1" brings it to
// 12, and 12 spaces put the name at column 24. A part that already reaches its column gets no
// padding.
std::string RoomListing::rowText(int k, const std::string& map, int32_t sector, const std::string& playerName) {
    std::string text = std::to_string(k + 1) + ". ";
    text += genTabs(6, static_cast<int>(text.size()));
    text += map + "-" + std::to_string(sector);
    text += genTabs(24, static_cast<int>(text.size()));
    return text + playerName;
}

void RoomListing::JoinPressed() { NetConnect(); }

void RoomListing::NetConnect() {
    RoomClient* rc = client();
    if (!rc) {
        logError("No room service client; no room list");
        return;
    }
    // Set before the branch below, because onConnectedToMaster returns at once while it is false.
    wanted_ = true;
    if (rc->connected()) {
        onConnectedToMaster();
        return;
    }
    // The version has to be in the settings before the connection is started from them.
    rc->settings().gameVersion = LevelStart::kGameVersion;
    if (!rc->connectUsingSettings()) logError("Cannot start a connection to the room service");
}

void RoomListing::onConnectedToMaster() {
    RoomClient* rc = client();
    if (!rc || rc->offlineMode() || !wanted_) return;
    logInfo("Connected to the room service; joining the lobby for the room list");
    if (rc->inLobby()) {
        GetRoomList();
        return;
    }
    rc->joinLobby();
}

void RoomListing::onJoinedLobby() {
    if (!wanted_) return;
    logInfo("OnJoinedLobby()");
}

// The passed list is ignored: GetRoomList reads the client's own, so a callback and a direct call
// build the rows in the same way.
void RoomListing::onRoomListUpdate(const std::vector<RoomInfo>&) {
    if (!wanted_) return;
    GetRoomList();
    logInfo("OnReceivedRoomListUpdate()");
}

void RoomListing::GetRoomList() {
    RectTransform* content = Content.get();
    if (!content) return;
    // A copy of the child list keeps the loop independent of changes to the hierarchy while rows
    // are removed.
    const std::vector<Transform*> old = content->transform().children();
    for (Transform* child : old) {
        // A Button marks a child as a row; other children of the container are left alone.
        if (!child->object().getComponent<Button>()) continue;
        // Destruction waits for the frame's end; the new rows take the names at once.
        child->object().setName("RoomRowGone");
        destroy(child->object());
    }
    RoomClient* rc = client();
    const std::vector<RoomInfo> rooms = rc ? rc->roomList() : std::vector<RoomInfo>{};
    if (rooms.empty()) {
        logInfo("Currently no games are available.");
        return;
    }
    int k = 0;
    for (const RoomInfo& room : rooms) {
        Object* row = scene().instantiate(itemTemplate);
        if (!row) {
            logError("No room row template ", itemTemplate);
            return;
        }
        row->transform().setParent(&content->transform(), false);
        row->transform().setLocalScale(kVec3One);
        row->transform().setLocalRotation(kQuatIdentity);
        auto* rect = row->getComponent<RectTransform>();
        // Rows hang down from a 5-unit margin: k = 0 sits at -5, k = 2 at -65.
        if (rect) rect->anchoredPosition = {5.f, -kRowHeight * static_cast<float>(k) - 5.f};
        // The container grows with each row, to 95 units for three, and is put back to its origin,
        // so a rebuild also resets the scroll position.
        content->sizeDelta = {0.f, kRowHeight * static_cast<float>(k + 1) + 5.f};
        content->anchoredPosition = {0.f, 0.f};
        auto* button = row->getComponent<Button>();
        // The first, third and further odd rows get a faint red tint; the others keep the
        // template's colour.
        if (button && (k + 1) % 2 == 1) button->colors.normalColor = {1.f, 0.f, 0.f, 3.f / 255.f};

        const NetValue* mapValue = findProperty(room.props, "mapName");
        const NetValue* sectorValue = findProperty(room.props, "sectorID");
        const NetValue* nameValue = findProperty(room.props, "playerName");
        // A property that is absent or of another type falls back to an empty string or 0, so a
        // room with incomplete data still gets a row.
        const std::string map = mapValue && mapValue->get<std::string>() ? *mapValue->get<std::string>() : "";
        const int32_t sector = sectorValue && sectorValue->get<int32_t>() ? *sectorValue->get<int32_t>() : 0;
        const std::string player = nameValue && nameValue->get<std::string>() ? *nameValue->get<std::string>() : "";
        logInfo("Room in list: ", map, " loc: ", sector, " Player: ", player);
        if (Text* text = row->getComponentInChildren<Text>()) text->text = rowText(k, map, sector, player);
        row->setName("RoomRow" + std::to_string(k + 1));
        if (button) {
            // The listener holds a handle instead of `this`, so a tap after the list is destroyed
            // does nothing. The room's values are captured by copy because `room` refers into a
            // vector local to this call.
            Handle<RoomListing> self = handle<RoomListing>();
            const std::string roomName = room.name;
            button->onClick.addListener([self, map, sector, roomName] {
                if (RoomListing* list = self.get()) list->JoinAndStart(map, sector, roomName);
            });
        }
        ++k;
    }
}

void RoomListing::JoinAndStart(const std::string& mapName, int32_t locNum, const std::string& roomName) {
    logInfo("map: ", mapName, " locID: ", locNum, " roomName: ", roomName);
    if (PrefStore* prefs = engine().service<PrefStore>()) {
        // Saved before the level is asked for, so the choice is already stored when the scene
        // changes.
        keys::locationName.write(*prefs, mapName);
        keys::locationNum.write(*prefs, locNum);
        prefs->save();
    }
    RoomClient* rc = client();
    if (!rc) return;
    if (!rc->joinRoom(roomName)) logError("Cannot ask to join room ", roomName);
    loadLevel(mapName);
}

void RoomListing::JoinRandom() {
    if (PrefStore* prefs = engine().service<PrefStore>()) {
        // The random join has no row to take a place from, so it stores the fixed survival map
        // with sector 0.
        keys::locationName.write(*prefs, kRandomMap);
        keys::locationNum.write(*prefs, 0);
        prefs->save();
    }
    RoomClient* rc = client();
    if (!rc) return;
    if (!rc->joinRandomRoom()) logError("Cannot ask to join a random room");
    loadLevel(kRandomMap);
}

void RoomListing::onJoinedRoom() { logInfo("OnJoinedRoom()"); }

void RoomListing::loadLevel(const std::string& scene) {
    // The same error covers a missing client and a scene the client refuses to load.
    if (RoomClient* rc = client(); !rc || !rc->loadLevel(scene)) logError("No level scene ", scene);
}

}  // namespace zs
