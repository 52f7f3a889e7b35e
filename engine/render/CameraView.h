// A camera's placement and lens as plain values, with the matrices and the conversions between
// screen pixels and the world. The Camera component fills one per frame; renderers and culling
// read it. Screen points are in pixels from the bottom-left corner of the screen; their z is
// the distance in front of the camera in world units.
#pragma once

#include "engine/core/Math.h"
#include "engine/render/Frustum.h"
#include "engine/render/Ray.h"

namespace zs {

/// A rectangle; for viewports x, y is the bottom-left corner.
struct Rect {
    float x = 0.f;
    float y = 0.f;
    float width = 1.f;
    float height = 1.f;
};

struct CameraView {
    Vec3 position;
    /// The camera looks along rotation * +z with rotation * +y up.
    Quat rotation;
    /// Vertical field of view in degrees.
    float fieldOfView = 60.f;
    float nearClip = 0.3f;
    float farClip = 1000.f;
    /// Where the image goes on the screen, in pixels.
    Rect pixelRect{0.f, 0.f, 1280.f, 720.f};

    float aspect() const { return pixelRect.height > 0.f ? pixelRect.width / pixelRect.height : 1.f; }
    Vec3 forward() const { return rotation * kVec3Forward; }
    /// World to camera space (x right, y up, z forward).
    Mat4 viewMatrix() const;
    /// Camera space to OpenGL clip space.
    Mat4 projectionMatrix() const;
    Mat4 viewProjection() const { return projectionMatrix() * viewMatrix(); }
    Frustum frustum() const { return Frustum(viewProjection()); }

    /// Pixels (bottom-left origin) and distance in front of the camera; z is negative for a
    /// point behind the camera (x and y are then mirrored, as a projection gives them).
    Vec3 worldToScreenPoint(const Vec3& world) const;
    /// The world point at pixel (x, y) and distance z in front of the camera.
    Vec3 screenToWorldPoint(const Vec3& screen) const;
    /// The ray from the near plane through the pixel (x, y); z is ignored.
    Ray screenPointToRay(const Vec3& screen) const;
};

}  // namespace zs
