// A view into the scene: field of view, clip planes, per-layer culling distances, the part of
// the screen it draws to, and conversions between screen pixels and the world. The main camera
// (tagged "MainCamera") decides what counts as visible and carries the screen effects.
#pragma once

#include "engine/render/CameraView.h"
#include "engine/scene/Component.h"
#include "engine/scene/TypeBuilder.h"

#include <algorithm>
#include <array>

namespace zs {

class Camera : public Component {
public:
    static constexpr std::string_view kMainCameraTag = "MainCamera";

    static void describe(TypeBuilder<Camera>& t);
    void onEnable() override;
    void onDisable() override;

    /// The enabled camera tagged "MainCamera" (the one with the lowest depth when several),
    /// else the enabled camera with the lowest depth; nullptr when the scene has none.
    static Camera* main(Scene& scene);

    /// Vertical, in degrees.
    float fieldOfView() const { return fieldOfView_; }
    void setFieldOfView(float degrees) { fieldOfView_ = Clamp(degrees, 1.f, 179.f); }
    float nearClipPlane() const { return near_; }
    void setNearClipPlane(float d) { near_ = std::max(d, 0.001f); }
    float farClipPlane() const { return far_; }
    void setFarClipPlane(float d) { far_ = std::max(d, near_ + 0.01f); }
    /// Per layer: renderers farther than this from the camera are culled; 0 means the far plane.
    const std::array<float, 32>& layerCullDistances() const { return layerCull_; }
    void setLayerCullDistances(const std::array<float, 32>& distances) { layerCull_ = distances; }
    /// Layers drawn (bit per layer), all by default.
    uint32_t cullingMask() const { return cullingMask_; }
    void setCullingMask(uint32_t mask) { cullingMask_ = mask; }
    /// Where it draws, as fractions of the screen from the bottom-left: (0, 0, 1, 1) is all.
    const Rect& rect() const { return rect_; }
    void setRect(const Rect& r) { rect_ = r; }
    /// Cameras draw in increasing depth; later ones over earlier ones.
    float depth() const { return depth_; }
    void setDepth(float d) { depth_ = d; }
    /// Clears to the background colour (true) or only clears depth (drawn over what is there).
    bool clearsColor() const { return clearColor_; }
    void setClearsColor(bool on) { clearColor_ = on; }
    const Color& backgroundColor() const { return background_; }
    void setBackgroundColor(const Color& c) { background_ = c; }

    /// The viewport in pixels for the current screen size.
    Rect pixelRect() const;
    /// The whole camera as values for this frame (pose, lens, viewport in pixels).
    CameraView view() const;

    /// Pixels from the bottom-left of the screen and distance in front of the camera.
    Vec3 worldToScreenPoint(const Vec3& world) const { return view().worldToScreenPoint(world); }
    Vec3 screenToWorldPoint(const Vec3& screen) const { return view().screenToWorldPoint(screen); }
    /// The ray from the near plane through a screen pixel (z ignored).
    Ray screenPointToRay(const Vec3& screen) const { return view().screenPointToRay(screen); }

    /// Screen size in pixels as Input reports it (the window's drawable, or the headless size).
    static Vec2 screenSize(Engine& engine);

private:
    float fieldOfView_ = 60.f;
    float near_ = 0.3f;
    float far_ = 1000.f;
    std::array<float, 32> layerCull_{};
    uint32_t cullingMask_ = 0xffffffffu;
    Rect rect_{0.f, 0.f, 1.f, 1.f};
    float depth_ = 0.f;
    bool clearColor_ = true;
    Color background_{0.58f, 0.70f, 0.82f, 1.f};
};

}  // namespace zs
