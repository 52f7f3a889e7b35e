/*
 * Converts between world space and screen pixels for a perspective camera. The way to the screen
 * uses the view and projection matrices; the way back is worked out from field of view and aspect
 * without inverting a matrix, and rays build on it.
 */
#include "engine/render/CameraView.h"

#include <glm/gtc/matrix_transform.hpp>

namespace zs {

Mat4 CameraView::viewMatrix() const {
    return glm::inverse(TRS(position, rotation, kVec3One));
}

Mat4 CameraView::projectionMatrix() const {
    float n = std::max(nearClip, 1e-4f);
    // Far must stay beyond near, because the projection divides by their difference.
    float f = std::max(farClip, n * 1.001f);
    return glm::perspectiveLH_NO(Clamp(fieldOfView, 0.01f, 179.f) * kDeg2Rad, aspect(), n, f);
}

Vec3 CameraView::worldToScreenPoint(const Vec3& world) const {
    Vec4 v = viewMatrix() * Vec4(world, 1.f);
    Vec4 clip = projectionMatrix() * v;
    // w equals the depth in front of the camera, so a point level with the camera would divide by
    // zero; it gets the viewport's centre.
    if (std::fabs(clip.w) < 1e-12f) return {pixelRect.x + pixelRect.width * 0.5f,
                                            pixelRect.y + pixelRect.height * 0.5f, v.z};
    Vec2 ndc{clip.x / clip.w, clip.y / clip.w};
    return {pixelRect.x + (ndc.x + 1.f) * 0.5f * pixelRect.width,
            pixelRect.y + (ndc.y + 1.f) * 0.5f * pixelRect.height, v.z};
}

Vec3 CameraView::screenToWorldPoint(const Vec3& screen) const {
    float tanHalf = std::tan(Clamp(fieldOfView, 0.01f, 179.f) * kDeg2Rad * 0.5f);
    float nx = pixelRect.width > 0.f ? (screen.x - pixelRect.x) / pixelRect.width * 2.f - 1.f : 0.f;
    float ny = pixelRect.height > 0.f ? (screen.y - pixelRect.y) / pixelRect.height * 2.f - 1.f : 0.f;
    // At 90 degrees tanHalf is 1, so in a square viewport the right edge (nx = 1) at z = 10 lies
    // 10 units to the right.
    Vec3 local{nx * tanHalf * aspect() * screen.z, ny * tanHalf * screen.z, screen.z};
    return position + rotation * local;
}

Ray CameraView::screenPointToRay(const Vec3& screen) const {
    Vec3 nearPoint = screenToWorldPoint({screen.x, screen.y, std::max(nearClip, 1e-4f)});
    return {nearPoint, Normalized(nearPoint - position)};
}

}  // namespace zs
