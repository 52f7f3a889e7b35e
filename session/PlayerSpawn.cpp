/*
 * Turns a joined room into one local player, and a finished level into the way back to the menu. A
 * peer that has joined asks the master for a point with an RPC that carries its signature; the
 * master draws one of the level's points and sends the answer to all, and a peer creates its
 * player only when the signature in the answer is its own. For this, awake() has to set the
 * signature and the view before onJoinedRoom() runs, and onEnable() has to fill the list the
 * master draws from. The exit saves the result first and then leaves in a routine, through the HUD
 * if one is found.
 */
#include "session/PlayerSpawn.h"

#include "account/LoginData.h"
#include "data/PrefKeys.h"
#include "engine/core/Hash.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/prefs/PrefStore.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Object.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"
#include "engine/services/DeviceIdentity.h"
#include "hud/HUDProcessing.h"
#include "net/NetView.h"
#include "net/RoomClient.h"
#include "player/PlayerMovement.h"
#include "zombies/ZSpawner.h"

#include <cmath>
#include <random>

namespace zs {

void PlayerSpawn::describe(TypeBuilder<PlayerSpawn>& t) {
    t.field("fwdVector", &PlayerSpawn::fwdVector);
    t.rpc("RPC_RequestSpawn", &PlayerSpawn::RPC_RequestSpawn);
    t.rpc("RPC_SpawnCommand", &PlayerSpawn::RPC_SpawnCommand);
    t.invokable("MakeHiddenRoom", &PlayerSpawn::MakeHiddenRoom);
    t.invokable("ExitToMainMenu", &PlayerSpawn::ExitToMainMenu);
}

// Runs FNV-1a over the identity and carries on with the four salt bytes, lowest first: a salt of
// 0x01020304 feeds 04, 03, 02, 01. Shifting the bytes out keeps the result the same on machines of
// either byte order, and the unsigned products wrap by definition.
int32_t PlayerSpawn::makeSignature(std::string_view deviceId, uint32_t salt) {
    uint32_t h = fnv1a32(deviceId);
    for (int i = 0; i < 4; ++i) {
        h ^= (salt >> (8 * i)) & 0xffu;
        h *= 16777619u;
    }
    // Final avalanche so that close salts give unrelated signatures.
    h ^= h >> 16;
    // These are the steps of the 32-bit MurmurHash3 finalizer. Each of them can be undone, so they
    // spread the bits without making two different hashes equal.
    h *= 0x85ebca6bu;
    h ^= h >> 13;
    h *= 0xc2b2ae35u;
    h ^= h >> 16;
    return static_cast<int32_t>(h);
}

std::optional<PlayerSpawn::SpawnCommand> PlayerSpawn::readSpawnCommand(const ValueList& posRot) {
    // The count is tested before anything is indexed, and a value of another type is caught by the
    // null test on the three pointers.
    if (posRot.size() != 3) return std::nullopt;
    const Vec3* pos = posRot[0].get<Vec3>();
    const Quat* rot = posRot[1].get<Quat>();
    const int32_t* sig = posRot[2].get<int32_t>();
    if (!pos || !rot || !sig) return std::nullopt;
    const float length = glm::length(glm::vec4(rot->x, rot->y, rot->z, rot->w));
    const bool finite = std::isfinite(pos->x) && std::isfinite(pos->y) && std::isfinite(pos->z) &&
                        std::isfinite(length);
    // Keeps the division below from producing NaN. The length stands for all four rotation
    // components, since one NaN or infinity carries through the sum of squares. A rotation of (0,
    // 0, 0, 2) has length 2 and comes back as (0, 0, 0, 1).
    if (!finite || length < 1e-6f) return std::nullopt;
    return SpawnCommand{*pos, *rot / length, *sig};
}

RoomClient* PlayerSpawn::client() const { return engine().service<RoomClient>(); }

void PlayerSpawn::awake() {
    // The salt is kept per engine, not per component, so a PlayerSpawn in a later level of the
    // same game computes the same signature again.
    Shared& s = shared(engine());
    // Not the engine's seeded random source: two games started with the same seed must still
    // get different salts.
    if (!s.runSalt) s.runSalt = static_cast<uint32_t>(std::random_device{}());
    const DeviceIdentity* identity = engine().service<DeviceIdentity>();
    if (!identity) logWarning("PlayerSpawn: no device identity; the spawn signature rests on this game's salt alone");
    signature = makeSignature(identity ? std::string_view(identity->id()) : std::string_view(), *s.runSalt);
    // Taken here rather than at start: a level loaded through the room client hears that the
    // room is joined as soon as it is there, before its components start.
    NetView* view = getComponent<NetView>();
    if (!view) logError("PlayerSpawn on ", object().name(), " needs a NetView on the same object");
    view_ = view ? view->handle<NetView>() : Handle<NetView>();
}

void PlayerSpawn::onEnable() {
    // Without the clear, enabling the object again would list each child twice and leave handles
    // to children that are gone.
    spawnersList.clear();
    Transform& t = transform();
    for (int i = 0; i < t.childCount(); ++i) {
        Object& point = t.child(i)->object();
        spawnersList.push_back(point.handle());
        // Only the marker's mesh is hidden; its object stays, because RPC_RequestSpawn() reads
        // position and rotation from it.
        if (auto* renderer = point.getComponent<MeshRenderer>()) renderer->setEnabled(false);
    }
}

void PlayerSpawn::start() {
    // The level end adds this level's kills and experience to the player record, nothing older.
    if (LoginData* login = LoginData::instance(engine())) login->resetLevelCounters();
    ensureLocalRoom();
}

void PlayerSpawn::ensureLocalRoom() {
    RoomClient* rc = client();
    if (!rc) {
        logError("PlayerSpawn: no room client in this game");
        return;
    }
    // With a room already joined, or online, this does nothing, so it can be called again at any
    // time after start().
    if (rc->offlineMode() && !rc->inRoom()) {
        logInfo("Offline Mode, Create room...");
        rc->createRoom(kLocalRoomName);
    }
}

void PlayerSpawn::onJoinedRoom() {
    NetView* view = view_.get();
    RoomClient* rc = client();
    if (!view || !rc) return;
    // In the local room this device is the master, so the request comes back to its own
    // RPC_RequestSpawn() and offline play takes the same path as online play.
    view->rpc("RPC_RequestSpawn", RpcTarget::MasterClient, {signature});
    if (rc->isMasterClient()) invoke("MakeHiddenRoom", kHideRoomAfter);
}

void PlayerSpawn::RPC_RequestSpawn(int32_t sig) {
    if (spawnersList.empty()) {
        logError("RPC_RequestSpawn: the level has no spawn points");
        return;
    }
    // The result is used as an index without a further check, so it relies on range() leaving out
    // its upper bound: with 4 points it has to give 0 to 3.
    const int index = random().range(0, static_cast<int>(spawnersList.size()));
    logInfo("RPC_RequestSpawn: ", index);
    Object* point = spawnersList[index].get();
    // The list holds handles from the last enable, and a child may have been destroyed since then.
    if (!point) {
        logError("RPC_RequestSpawn: spawn point ", index, " is gone");
        return;
    }
    // One argument holding the three values (a braced list would spread them into three).
    std::vector<Value> args;
    args.emplace_back(ValueList{point->transform().position(), point->transform().rotation(), sig});
    if (NetView* view = view_.get()) view->rpc("RPC_SpawnCommand", RpcTarget::All, args);
}

void PlayerSpawn::RPC_SpawnCommand(const ValueList& posRot) {
    RoomClient* rc = client();
    if (!rc) return;
    // Spawn points are the master's to hand out; anyone else's command is not obeyed.
    if (rc->rpcSender() != 0 && rc->rpcSender() != rc->masterActor()) {
        logWarning("Spawn command from player ", rc->rpcSender(), ", who is not the master; ignored");
        return;
    }
    const std::optional<SpawnCommand> command = readSpawnCommand(posRot);
    if (!command) {
        logWarning("Spawn command with a malformed point (", Value(posRot).toString(), "); ignored");
        return;
    }
    // The master's answer goes to all peers, so a foreign signature is the normal case for
    // everyone but the requester and is logged as information, not as a warning.
    if (command->signature != signature) {
        logInfo("Spawn command, but not my signature");
        return;
    }
    CreatePlayerObject(command->position, command->rotation);
    logInfo("RPC_SpawnCommand: Local Player Joined, mode: ", rc->offlineMode() ? "offline" : "online");
}

Object* PlayerSpawn::CreatePlayerObject(const Vec3& pos, const Quat& rot) {
    RoomClient* rc = client();
    Object* player = rc ? rc->instantiate(kPlayerTemplate, pos, rot, 0) : nullptr;
    if (!player) {
        logError("PlayerSpawn: the local player could not be created");
        return nullptr;
    }
    player->setActive(true);
    if (auto* movement = player->getComponent<PlayerMovement>())
        movement->lookForwardVector = fwdVector;
    else
        logWarning("PlayerSpawn: ", player->name(), " has no PlayerMovement to take the look direction");
    if (auto* hud = player->getComponentInChildren<HUDProcessing>(true)) hud->playerSpawner = handle<PlayerSpawn>();
    // Set only after a successful creation. exitRoutine() looks for the HUD under this object
    // first, and before the spawn it has to fall back to a search of the scene.
    localPlayer_ = player->handle();
    return player;
}

void PlayerSpawn::MakeHiddenRoom() {
    RoomClient* rc = client();
    // The room may be gone by now (left, disconnected); then there is nothing to hide.
    if (!rc || !rc->inRoom()) return;
    rc->setRoomOpen(false);
    rc->setRoomVisible(false);
}

void PlayerSpawn::onPlayerEntered(const NetPlayer& player) {
    logInfo("Remote player connected: ", player.name, " (player ", player.actor, ")");
}

void PlayerSpawn::onPlayerLeft(const NetPlayer& player) {
    logInfo("Remote player disconnected: ", player.name, " (player ", player.actor, ")");
    const PrefStore* prefs = engine().service<PrefStore>();
    const int32_t fragsMax = prefs ? keys::locationFragsMax.read(*prefs) : keys::locationFragsMax.def;
    // Takes one player's share out of the goal: with a share of 20, a goal of 60 drops to 40.
    // Without a preference store the key's default is the share.
    ZSpawner::shared(engine()).zombiesGoal -= fragsMax;
}

void PlayerSpawn::ExitToMainMenu(int32_t result) {
    if (exiting_) {
        logInfo("ExitToMainMenu: already leaving");
        return;
    }
    logInfo("ExitToMainMenu");
    // The result is written before the delay starts, so it is in the store by the time the menu
    // scene is built and reads it. A failed save is logged and does not stop the exit.
    if (PrefStore* prefs = engine().service<PrefStore>()) {
        keys::currentLocationResult.write(*prefs, result);
        if (!prefs->save()) logError("ExitToMainMenu: the level result could not be saved");
    }
    // A level that ends slowed down or paused would otherwise carry its time scale into the menu.
    time().setTimeScale(1.f);
    exiting_ = true;
    startRoutine(exitRoutine());
}

Routine PlayerSpawn::exitRoutine() {
    // One wait and five more of 0.5 s each make the 3 seconds.
    co_await waitSeconds(0.5f);
    for (int counter = 5; counter > 0; --counter) co_await waitSeconds(0.5f);
    // The level's HUD leaves the room and shows the menu scene loading.
    HUDProcessing* hud = nullptr;
    if (Object* player = localPlayer_.get()) hud = player->getComponentInChildren<HUDProcessing>();
    if (!hud) hud = scene().findObjectOfType<HUDProcessing>();
    if (hud) hud->LeaveGame();
    else leaveGame();
}

// Without a HUD (the survivor never spawned) the session leaves by itself.
void PlayerSpawn::leaveGame() {
    // The room is left before the menu load begins, and only when there is one to leave.
    if (RoomClient* rc = client(); rc && rc->inRoom()) rc->leaveRoom();
    if (!engine().scenes().loadAsync(kMenuScene)) logError("ExitToMainMenu: no menu scene ", kMenuScene);
}

}  // namespace zs
