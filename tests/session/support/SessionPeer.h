// One game for the session's tests: an engine with its own preference file, a device identity
// (possibly shared with other peers, as two games on one machine share one), a small level
// "test_level" (a session with three spawn points, three zones and a sun) and a light player
// template under the real player's name; or a game with the full content launched into a room.
#pragma once

#include "engine/core/Math.h"
#include "engine/scene/Engine.h"
#include "tests/support/TestSupport.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace zs {
class Object;
class PlayerSpawn;
class PrefStore;
}  // namespace zs

namespace zs::test {

/// Where the test level's spawn points stand.
Vec3 spawnPointPosition(int index);
Quat spawnPointRotation(int index);
/// The test level's look direction for spawned players.
inline const Vec3 kTestForward{1.f, 0.f, 0.f};

class SessionPeer {
public:
    /// `identityDir`: the data folder whose device identity this game uses.
    explicit SessionPeer(const std::filesystem::path& identityDir);
    /// A game with a data folder (and so a device identity) of its own.
    SessionPeer();
    ~SessionPeer();

    /// "test_level" and the light "Mult_MainPlayerLocal_S"; `withTemplate` false leaves the
    /// template to the caller (the real survivor).
    void registerTestLevel(bool withTemplate = true);

    std::unique_ptr<TempDir> dataDir;  // only for a game with a data folder of its own
    TempDir prefsDir;
    Engine engine;
    PrefStore& prefs;

    PlayerSpawn* spawn() const;
    /// Player objects (anything carrying a NetView made from the player template), mine first.
    std::vector<Object*> players() const;
    Object* localPlayer() const;
};

/// A game with the full content launched headless into `room` of the room service at
/// 127.0.0.1:`port`, on "map_template", sector 0, with a data folder of its own. `prepare` runs
/// on it before its session starts (preferences to preset).
std::unique_ptr<SessionPeer> launchFullGame(uint16_t port, const std::string& room,
                                            const std::function<void(SessionPeer&)>& prepare = {});
/// The copy on `peer` of `owner`'s local player; nullptr while there is none.
Object* replicaOf(const SessionPeer& peer, const SessionPeer& owner);
/// `count` players on `peer`, every one ready.
bool playersReady(const SessionPeer& peer, size_t count);

/// Keeps `peer`'s level open after a death or a reached goal: its HUD would otherwise leave the
/// room for the menu a few seconds later, taking its survivor off the other peers. For cases
/// that watch what follows a death; the level end itself is the HUD's to test.
void holdLevelEnd(SessionPeer& peer);

/// Runs frames of all `peers` for `seconds` of wall time.
void runFor(std::initializer_list<SessionPeer*> peers, double seconds);

}  // namespace zs::test
