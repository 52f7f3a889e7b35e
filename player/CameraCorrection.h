// Tilts its object about its own up axis by the screen's aspect ratio, and eases between the
// resting turn and a further turn while isRotate is set (by the template or an animation).
#pragma once

#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/TypeBuilder.h"

namespace zs {

class CameraCorrection : public Component {
public:
    static void describe(TypeBuilder<CameraCorrection>& t);
    void start() override;
    void update() override;

    Quat defRotation = kQuatIdentity;
    /// Degrees.
    Vec3 eulerRotated{0.f};
    bool isRotate = false;
    float ratio = 1.f;
};

}  // namespace zs
