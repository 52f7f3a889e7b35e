// What takes an Animator's root motion instead of the transform: a component on the animator's
// object that also implements this interface (a character body, so the motion is swept against
// the world). Without one the Animator moves and turns the transform directly.
#pragma once

#include "engine/core/Math.h"

namespace zs {

class RootMotionReceiver {
public:
    virtual ~RootMotionReceiver() = default;
    /// Called once per animation update while applyRootMotion is on, with the frame's motion in
    /// world space. The receiver moves its object (the rotation is applied by the Animator after
    /// this call only when the receiver returns false from takesRotation()).
    virtual void applyRootMotion(const Vec3& deltaPosition, const Quat& deltaRotation) = 0;
    /// True when applyRootMotion also turns the object.
    virtual bool takesRotation() const { return false; }
};

}  // namespace zs
