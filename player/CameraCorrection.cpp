/*
 * Turns the object at start by an angle that grows with the screen's ratio, then each frame eases
 * its rotation toward one of two stored goals.
 */
#include "player/CameraCorrection.h"

#include "engine/core/Log.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Transform.h"

namespace zs {

void CameraCorrection::describe(TypeBuilder<CameraCorrection>& t) { t.field("isRotate", &CameraCorrection::isRotate); }

void CameraCorrection::start() {
    const float w = static_cast<float>(input().screenWidth());
    const float h = static_cast<float>(input().screenHeight());
    ratio = h > 0.f ? w / h : 1.f;
    logInfo("Ratio: ", ratio);
    // Portrait is inverted to keep the ratio at 1 or more: 1080 by 1920 gives 1.78, a turn of
    // about 24.9 degrees.
    if (ratio < 1.f && w > 0.f) ratio = h / w;
    transform().rotate(kVec3Up, ratio * 14.f);
    defRotation = transform().rotation();
    eulerRotated = EulerAngles(defRotation) - Vec3(0.f, ratio * 17.f, 0.f);
}

void CameraCorrection::update() {
    const Quat goal = isRotate ? Euler(eulerRotated) : defRotation;
    transform().setRotation(Lerp(transform().rotation(), goal, time().deltaTime() * 7.f));
}

}  // namespace zs
