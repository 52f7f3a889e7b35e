// Everything drawable in one engine, over all its loaded scenes: the enabled cameras,
// renderers, lights, blob shadows and particle systems (they register while enabled, so an
// object kept across loads stays known). Once per frame it works out which renderers the main
// camera sees, calls the visibility hooks on change (headless too), and hands one frame to the
// engine's Renderer when there is one. An engine service, made on first use.
#pragma once

#include "engine/core/Handle.h"
#include "engine/render/CameraView.h"
#include "engine/render/RenderFrame.h"

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace zs {

class BlobShadow;
class Camera;
class Component;
class Engine;
class Light;
class MeshRenderer;
class Object;
class ParticleSystem;

class RenderWorld {
public:
    /// The engine's render world (made and set as a service on first use).
    static RenderWorld& of(Engine& engine);

    /// Visibility, then the frame (when the engine has a Renderer). Runs once per frame
    /// however often it is called (every scene's RenderSystem calls it).
    void render(Engine& engine);

    /// The enabled camera tagged "MainCamera" with the lowest depth, else the enabled camera
    /// with the lowest depth; nullptr when there is none.
    Camera* mainCamera() const;
    /// The frame built by the last render (kept for tests and tools).
    const RenderFrame& lastFrame() const { return frame_; }

    /// Calls `hook` on every live component of `object`, safe against hooks that add, remove
    /// or destroy components.
    static void notify(Object& object, const std::function<void(Component&)>& hook);

    // Components register themselves while enabled.
    void add(MeshRenderer& r) { renderers_.push_back(&r); }
    void remove(MeshRenderer& r);
    void add(Camera& c) { cameras_.push_back(&c); }
    void remove(Camera& c) { std::erase(cameras_, &c); }
    void add(Light& l) { lights_.push_back(&l); }
    void remove(Light& l) { std::erase(lights_, &l); }
    void add(BlobShadow& b) { blobs_.push_back(&b); }
    void remove(BlobShadow& b) { std::erase(blobs_, &b); }
    void add(ParticleSystem& p) { particles_.push_back(&p); }
    void remove(ParticleSystem& p) { std::erase(particles_, &p); }

private:
    void updateVisibility(const Camera* main);
    void buildFrame(Engine& engine, const Camera* main);

    std::vector<MeshRenderer*> renderers_;
    std::vector<Camera*> cameras_;
    std::vector<Light*> lights_;
    std::vector<BlobShadow*> blobs_;
    std::vector<ParticleSystem*> particles_;
    // Visibility changes waiting for their hooks; handles, because a renderer removed while
    // being destroyed is gone by the next render.
    std::vector<std::pair<Handle<Object>, bool>> visibilityChanges_;
    int64_t renderedFrame_ = -1;
    RenderFrame frame_;
};

}  // namespace zs
