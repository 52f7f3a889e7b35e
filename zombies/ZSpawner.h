// The zombie spawners' per-peer counters: the level's kill goal and how many zombies are out.
// The level session lowers the goal when a player leaves; the spawners and the HUD read it.
#pragma once

#include "engine/scene/Engine.h"

namespace zs {

class ZSpawner {
public:
    /// One block per peer, shared by every spawner on it.
    struct Shared {
        /// Kills that win the level.
        int zombiesGoal = 0;
        /// Zombies alive in the scene now.
        int zombiesTotalOnScene = 0;
        /// Zombies spawned since the level started.
        int zSpawned = 0;
        /// The spawners may create zombies (the master's, once the level runs).
        bool spawningGranted = false;
    };
    static Shared& shared(Engine& e) { return e.shared<Shared>(); }
};

}  // namespace zs
