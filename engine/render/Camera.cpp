/*
 * Registers enabled cameras with the engine's RenderWorld, which also picks the main one, and
 * turns a camera's settings into plain values. view() gathers pose, lens and viewport afresh on
 * each call, so the header's screen conversions follow the current transform and screen size.
 */
#include "engine/render/Camera.h"

#include "engine/render/RenderSystem.h"
#include "engine/render/RenderWorld.h"
#include "engine/scene/Engine.h"
#include "engine/input/Input.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Object.h"
#include "engine/scene/Scene.h"

namespace zs {

void Camera::onEnable() {
    scene().system<RenderSystem>();  // the scene's render hook
    RenderWorld::of(engine()).add(*this);
}

void Camera::onDisable() {
    // Null when the engine holds no RenderWorld; there is nothing to undo then.
    if (RenderWorld* world = engine().service<RenderWorld>()) world->remove(*this);
}

Camera* Camera::main(Scene& scene) {
    return RenderWorld::of(scene.engine()).mainCamera();
}

Vec2 Camera::screenSize(Engine& engine) {
    const Input& in = engine.input();
    return {float(in.screenWidth()), float(in.screenHeight())};
}

Rect Camera::pixelRect() const {
    Vec2 screen = screenSize(engine());
    // rect_ holds fractions: (0.5, 0, 0.5, 1) on a 1280x720 screen gives x 640, y 0, width 640,
    // height 720.
    return {rect_.x * screen.x, rect_.y * screen.y, rect_.width * screen.x, rect_.height * screen.y};
}

CameraView Camera::view() const {
    CameraView v;
    v.position = transform().position();
    v.rotation = transform().rotation();
    v.fieldOfView = fieldOfView_;
    v.nearClip = near_;
    v.farClip = far_;
    v.pixelRect = pixelRect();
    return v;
}

void Camera::describe(TypeBuilder<Camera>& t) {
    t.field("fieldOfView", &Camera::fieldOfView_);
    t.field("nearClipPlane", &Camera::near_);
    t.field("farClipPlane", &Camera::far_);
    t.field("depth", &Camera::depth_);
    t.field("backgroundColor", &Camera::background_);
}

}  // namespace zs
