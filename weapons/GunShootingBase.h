// The firearms' shared base. For now it only carries the peer's one "no shooting" flag, which
// sprinting, falling and menus set; the firearms read it before every shot.
#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/Engine.h"

namespace zs {

class GunShootingBase : public Component {
public:
    /// One block per peer, shared by every survivor on it.
    struct Shared {
        /// No weapon of this peer may fire (one flag for all its survivors).
        bool forbidShoot = false;
    };
    static Shared& shared(Engine& e) { return e.shared<Shared>(); }
};

}  // namespace zs
