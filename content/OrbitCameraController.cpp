/*
 * Orbits a camera around a focus point, driven by mouse and keyboard. Each late update turns input
 * into yaw, pitch, distance and focus, then place derives the transform from those four values
 * alone. The focus is either moved by the keys or taken from a followed object found by name.
 */
#include "content/OrbitCameraController.h"

#include "engine/input/Input.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Scene.h"
#include "engine/ui/UISystem.h"

namespace zs {

void OrbitCameraController::describe(TypeBuilder<OrbitCameraController>& t) {
    t.field("focus", &OrbitCameraController::focus);
    t.field("yaw", &OrbitCameraController::yaw);
    t.field("pitch", &OrbitCameraController::pitch);
    t.field("distance", &OrbitCameraController::distance);
    t.field("moveSpeed", &OrbitCameraController::moveSpeed);
    t.field("followName", &OrbitCameraController::followName);
    t.field("follow", &OrbitCameraController::follow);
}

void OrbitCameraController::start() { place(); }

void OrbitCameraController::lateUpdate() {
    Input& in = input();
    // Unscaled time keeps the camera keys working at the same speed when the game is slowed or
    // paused.
    const float dt = time().unscaledDeltaTime();

    if (in.getKeyDown("f") && !followName.empty()) follow = !follow;

    // Drag to orbit, unless the press started on a widget (sliders and buttons keep the mouse).
    const bool pressed = in.getMouseButtonDown(0) || in.getMouseButtonDown(1);
    // Decided once, at the press: a drag begun on a widget does not start orbiting when the
    // pointer leaves it.
    if (pressed) {
        const UISystem* ui = scene().findSystem<UISystem>();
        dragging_ = !(ui && ui->isPointerOverUi());
    }
    if (!in.getMouseButton(0) && !in.getMouseButton(1)) dragging_ = false;
    if (dragging_ || in.cursorLocked()) {
        const Vec2 d = in.mouseDelta();
        yaw += d.x * mouseSensitivity;
        // Stopping at 85 degrees keeps the view short of vertical.
        pitch = Clamp(pitch - d.y * mouseSensitivity, 5.f, 85.f);
    }
    if (in.getKey("q")) yaw -= 90.f * dt;
    if (in.getKey("e")) yaw += 90.f * dt;
    const float wheel = in.mouseScrollDelta().y;
    // Only the wheel's direction counts. The two factors are reciprocal, so a step in and a step
    // out cancel: 10 to 8.8 and back to 10, unless a limit cuts in.
    if (wheel != 0.f) distance = Clamp(distance * (wheel > 0.f ? 0.88f : 1.f / 0.88f), minDistance, maxDistance);

    Vec2 move{0.f, 0.f};
    if (in.getKey("w") || in.getKey("up")) move.y += 1.f;
    if (in.getKey("s") || in.getKey("down")) move.y -= 1.f;
    if (in.getKey("d") || in.getKey("right")) move.x += 1.f;
    if (in.getKey("a") || in.getKey("left")) move.x -= 1.f;
    if (move.x != 0.f || move.y != 0.f) {
        // Following must end here, or the block below would overwrite the moved focus in the same
        // frame.
        follow = false;
        const Quat turn = AngleAxis(yaw, kVec3Up);
        const Vec3 forward = turn * kVec3Forward;
        const Vec3 right = turn * kVec3Right;
        const float speed = moveSpeed * (in.getKey("left shift") ? 2.5f : 1.f);
        focus += (forward * move.y + right * move.x) * (speed * dt);
    }
    if (follow) {
        // Aims one unit above the target's origin. If no object has the name, the focus stays
        // where it was.
        if (Object* target = scene().find(followName)) focus = target->transform().position() + Vec3(0.f, 1.f, 0.f);
    }
    place();
}

void OrbitCameraController::place() {
    // Pitch is applied first and yaw about the world's up axis after it, which keeps the horizon
    // level.
    const Quat view = AngleAxis(yaw, kVec3Up) * AngleAxis(pitch, kVec3Right);
    transform().setPositionAndRotation(focus - view * kVec3Forward * distance, view);
}

}  // namespace zs
