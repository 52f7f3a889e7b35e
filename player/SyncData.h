// The survivor's values carried by its object stream: sprint edges since the last write and the
// world poses of the body and the camera holder.
#pragma once

#include "engine/core/Math.h"

namespace zs {

struct SyncData {
    /// A sprint started since the last stream write.
    bool sprintDown = false;
    /// A sprint ended since the last stream write.
    bool sprintUp = false;
    /// World position and rotation of the body.
    Vec3 pos{0.f};
    Quat qu = kQuatIdentity;
    /// World position and rotation of the camera holder.
    Vec3 campos{0.f};
    Quat camqu = kQuatIdentity;
};

}  // namespace zs
