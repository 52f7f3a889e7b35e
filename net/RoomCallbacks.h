// Room service events for game code. A component that also derives from RoomCallbacks gets
// them while it is active and enabled; other code registers with RoomClient::addListener.
// All run on the main thread, in the order the service sent the events.
#pragma once

#include "net/NetPlayer.h"
#include "net/protocol/Packet.h"

#include <string>
#include <vector>

namespace zs {

class RoomCallbacks {
public:
    virtual ~RoomCallbacks() = default;
    /// Connected to the room service (or offline mode switched on); rooms can be made now.
    virtual void onConnectedToMaster() {}
    virtual void onJoinedLobby() {}
    /// The lobby's open, visible rooms, with their lobby-listed properties.
    virtual void onRoomListUpdate(const std::vector<RoomInfo>& rooms) {}
    /// This peer made the room; onJoinedRoom follows.
    virtual void onCreatedRoom() {}
    /// In a room. A level loaded through RoomClient::loadLevel gets this after it loaded,
    /// also when the room was joined while the previous scene was still active.
    virtual void onJoinedRoom() {}
    virtual void onCreateRoomFailed(const std::string& reason) {}
    virtual void onJoinRoomFailed(const std::string& reason) {}
    virtual void onPlayerEntered(const NetPlayer& player) {}
    virtual void onPlayerLeft(const NetPlayer& player) {}
    virtual void onMasterClientSwitched(const NetPlayer& newMaster) {}
    virtual void onLeftRoom() {}
    virtual void onDisconnected(const std::string& reason) {}
};

}  // namespace zs
