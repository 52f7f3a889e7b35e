// Keyboard and mouse control of a camera that orbits a focus point: W/A/S/D (or the arrows)
// move the focus over the ground relative to the view, Q/E turn, dragging with a mouse button
// (not started on a UI widget) orbits, the wheel zooms, F makes the focus follow the object
// named by `followName` (and again frees it).
#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/TypeBuilder.h"

#include <string>

namespace zs {

class OrbitCameraController : public Component {
public:
    /// Fields "focus", "yaw", "pitch", "distance", "moveSpeed", "followName", "follow".
    static void describe(TypeBuilder<OrbitCameraController>& t);
    void start() override;
    void lateUpdate() override;

    Vec3 focus{0.f, 1.f, 0.f};
    /// Degrees about y; 0 looks along +z.
    float yaw = 0.f;
    /// Degrees above the horizon, 5..85.
    float pitch = 25.f;
    float distance = 12.f;
    float minDistance = 2.f;
    float maxDistance = 60.f;
    /// Units per second of the focus.
    float moveSpeed = 8.f;
    /// Degrees per pixel of mouse motion.
    float mouseSensitivity = 0.25f;
    std::string followName;
    bool follow = false;

private:
    void place();
    bool dragging_ = false;
};

}  // namespace zs
