// One game for the session's tests: an engine with its own preference file, a device identity
// (possibly shared with other peers, as two games on one machine share one), a small level
// "test_level" (a session with three spawn points, three zones and a sun) and a light player
// template under the real player's name.
#pragma once

#include "engine/core/Math.h"
#include "engine/scene/Engine.h"
#include "tests/support/TestSupport.h"

#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace zs {
class Object;
class PlayerSpawn;
class PrefStore;
}  // namespace zs

namespace zs::test {

/// A fresh folder under the system's temporary folder, removed with the object.

/// Where the test level's spawn points stand.
Vec3 spawnPointPosition(int index);
Quat spawnPointRotation(int index);
/// The test level's look direction for spawned players.
inline const Vec3 kTestForward{1.f, 0.f, 0.f};

class SessionPeer {
public:
    /// `identityDir`: the data folder whose device identity this game uses.
    explicit SessionPeer(const std::filesystem::path& identityDir);
    ~SessionPeer();

    /// "test_level" and the light "Mult_MainPlayerLocal_S"; `withTemplate` false leaves the
    /// template to the caller (the real survivor).
    void registerTestLevel(bool withTemplate = true);

    TempDir prefsDir;
    Engine engine;
    PrefStore& prefs;

    PlayerSpawn* spawn() const;
    /// Player objects (anything carrying a NetView made from the player template), mine first.
    std::vector<Object*> players() const;
    Object* localPlayer() const;
};

/// Runs frames of all `peers` for `seconds` of wall time.
void runFor(std::initializer_list<SessionPeer*> peers, double seconds);

}  // namespace zs::test
