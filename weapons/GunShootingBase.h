// The firearms' shared base. It carries the peer's one "no shooting" flag, which sprinting,
// falling and menus set and the firearms read before every shot, and the ammunition drop figures
// that the firearms compute and a dying zombie reads.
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
        /// The current ammunition drop figure: a zombie killed now drops a box when it is 1 or more.
        float lutPossibility = 0.f;
        /// Real time of the last ammunition drop (or of the last firearm set-up).
        float lastLutTime = 0.f;
    };
    static Shared& shared(Engine& e) { return e.shared<Shared>(); }
};

}  // namespace zs
