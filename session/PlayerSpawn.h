// Gets the local survivor into the level: collects the spawn points, makes sure an offline game
// has its local room, asks the room's master for a spawn point once the room is joined, creates
// the local player where the master says, hides the room from newcomers a minute after the
// master joined, lowers the kill goal when a remote player leaves, and runs the exit to the menu.
// The same code serves offline play (the local room makes this device its own master) and rooms
// on the room service.
#pragma once

#include "engine/core/Handle.h"
#include "engine/core/Math.h"
#include "engine/core/Routine.h"
#include "engine/core/Value.h"
#include "engine/scene/Component.h"
#include "engine/scene/Engine.h"
#include "engine/scene/TypeBuilder.h"
#include "net/RoomCallbacks.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zs {

class NetView;
class Object;
class RoomClient;

class PlayerSpawn : public Component, public RoomCallbacks {
public:
    /// Template of the local player's survivor.
    static constexpr const char* kPlayerTemplate = "Mult_MainPlayerLocal_S";
    /// The room an offline game plays in.
    static constexpr const char* kLocalRoomName = "localRoom";
    /// The menu scene the exit loads.
    static constexpr const char* kMenuScene = "mainmenu_mob";
    /// Seconds after the master's join until the room is closed and hidden.
    static constexpr float kHideRoomAfter = 60.f;

    /// One block per peer (game instance).
    struct Shared {
        /// Random per game, mixed into the spawn signature (see makeSignature).
        std::optional<uint32_t> runSalt;
    };
    static Shared& shared(Engine& e) { return e.shared<Shared>(); }

    /// Initial look direction handed to the spawned player's controller (scene setting).
    Vec3 fwdVector{0.f, 0.f, 1.f};
    /// The spawn points: this object's children in child order, rebuilt on enable.
    std::vector<Handle<Object>> spawnersList;
    /// This game's spawn signature, taken at creation.
    int32_t signature = 0;

    static void describe(TypeBuilder<PlayerSpawn>& t);
    void awake() override;
    void onEnable() override;
    void start() override;

    void onJoinedRoom() override;
    void onPlayerEntered(const NetPlayer& player) override;
    void onPlayerLeft(const NetPlayer& player) override;
    void onLeftRoom() override {}

    /// Offline and in no room yet: makes the local room (start does this; so does a direct
    /// launch that fell back to offline play after the level started).
    void ensureLocalRoom();

    /// Ends the level: stores `result` as the level's result, restores the time scale and
    /// leaves for the menu 3 seconds later. A second call while leaving is ignored.
    void ExitToMainMenu(int32_t result);
    /// Closes the room and hides it from the room lists (nothing when there is no room).
    void MakeHiddenRoom();
    /// Networked creation of the local player at `pos`, `rot`; nullptr when it failed.
    Object* CreatePlayerObject(const Vec3& pos, const Quat& rot);

    void RPC_RequestSpawn(int32_t sig);
    /// `posRot`: position, rotation, the requester's signature.
    void RPC_SpawnCommand(const ValueList& posRot);

    /// The player object this session created (null before the spawn).
    Handle<Object> localPlayer() const { return localPlayer_; }
    bool exiting() const { return exiting_; }

    /// A spawn command's point and requester, as it arrived.
    struct SpawnCommand {
        Vec3 position;
        Quat rotation;
        int32_t signature = 0;
    };
    /// Reads `posRot` (position, rotation, signature); nullopt for anything else, including
    /// values that are not finite or a rotation of length 0 (the rotation comes back unit).
    static std::optional<SpawnCommand> readSpawnCommand(const ValueList& posRot);

    /// 32-bit hash of the device identity `deviceId` mixed with `salt`. Two games on one
    /// machine share the device identity, so the salt (random per game) keeps them apart.
    static int32_t makeSignature(std::string_view deviceId, uint32_t salt);

private:
    RoomClient* client() const;
    Routine exitRoutine();
    void leaveGame();

    Handle<NetView> view_;
    Handle<Object> localPlayer_;
    bool exiting_ = false;
};

}  // namespace zs
