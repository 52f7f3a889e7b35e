// The perk bar's per-peer state that other parts read: where the redeemer bomb falls (the
// camera fly-out looks there).
#pragma once

#include "engine/core/Math.h"
#include "engine/scene/Engine.h"

namespace zs {

class PerksProcessor {
public:
    /// One block per peer.
    struct Shared {
        /// Impact point of the last redeemer bomb.
        Vec3 redeemerPos{0.f};
    };
    static Shared& shared(Engine& e) { return e.shared<Shared>(); }
};

}  // namespace zs
