// The lighter effect's per-peer switch: in night levels the flamethrower's flame lights up its
// surroundings. The level sets it when it prepares the scene; the flamethrower reads it.
#pragma once

#include "engine/scene/Engine.h"

namespace zs {

class LighterEnable {
public:
    /// One block per peer.
    struct Shared {
        /// The current level is a night level.
        bool isEnabled = false;
    };
    static Shared& shared(Engine& e) { return e.shared<Shared>(); }
};

}  // namespace zs
