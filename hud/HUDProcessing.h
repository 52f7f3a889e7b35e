// The level HUD's values that other parts of the game write: the peer's kill counters and
// statistics, and on the local player's HUD the health and armour it shows, the proximity alarm
// object and the dead-zone alarm. The HUD's drawing, windows and level end read them.
#pragma once

#include "engine/core/Handle.h"
#include "engine/scene/Component.h"
#include "engine/scene/Engine.h"

#include <map>
#include <string>
#include <string_view>

namespace zs {

class Object;

class HUDProcessing : public Component {
public:
    /// One block per peer.
    struct Shared {
        /// Zombies killed on this peer's level (every peer counts every death).
        int i_frags_zombies = 0;
        /// Survivors killed by this peer's player.
        int i_frags_players = 0;
        /// Level statistics by key ("frags", "headshots", "frags_pistols", ...).
        std::map<std::string, int, std::less<>> fragStat;
    };
    static Shared& shared(Engine& e) { return e.shared<Shared>(); }

    /// Counts one event of statistics key `key`.
    static void UpdateStat(Engine& e, std::string_view key) {
        auto& stats = shared(e).fragStat;
        auto it = stats.find(key);
        if (it == stats.end()) stats.emplace(std::string(key), 1);
        else ++it->second;
    }

    /// Shown while the survivor is near danger (may be empty).
    Handle<Object> proximityAlarm;
    /// What the health and armour readouts show.
    float f_health = 100.f;
    float f_armor = 100.f;
    /// The dead-zone alarm: on, and the seconds left before it kills.
    bool deadzoneAlarm = false;
    int deadzoneSeconds = 10;

    void SetDeadzoneAlarm(bool state, int secondsToDie) {
        deadzoneAlarm = state;
        deadzoneSeconds = secondsToDie;
    }
};

}  // namespace zs
