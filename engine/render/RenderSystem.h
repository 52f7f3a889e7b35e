// A scene's part in rendering: the scene's look (ambient, fog, shadow reach; the active
// scene's is drawn), how its particle systems find what they hit, and the render-phase hook
// that has the engine's RenderWorld draw the frame (once, whichever scene calls first).
#pragma once

#include "engine/core/Handle.h"
#include "engine/render/ParticleSimulation.h"
#include "engine/render/RenderFrame.h"
#include "engine/scene/SceneSystem.h"

#include <cstdint>

namespace zs {

class Object;

class RenderSystem final : public SceneSystem {
public:
    explicit RenderSystem(Scene& scene) : SceneSystem(scene) {}

    /// Runs the engine's RenderWorld for this frame.
    void render() override;
    /// After the other render-phase systems (animation has posed everything by then).
    int order() const override { return 100; }

    /// Hemisphere ambient, fog and shadow reach of this scene.
    RenderEnvironment& environment() { return environment_; }
    const RenderEnvironment& environment() const { return environment_; }

    /// Replaces how this scene's particle systems with collision on find what their particles
    /// hit (by default the scene's physics line casts); `ParticleHit::target` carries the hit
    /// object as objectToTarget() packs it. An empty query restores the default.
    void setParticleCollisionQuery(ParticleCollisionQuery query) { particleQuery_ = std::move(query); }
    const ParticleCollisionQuery& particleCollisionQuery() const { return particleQuery_; }
    /// An object handle packed into a ParticleHit target, and back.
    static uint64_t objectToTarget(const Object& object);
    static Handle<Object> objectFromTarget(uint64_t target);

    /// The frame the engine's RenderWorld built last (kept for tests and tools).
    const RenderFrame& lastFrame() const;

private:
    RenderEnvironment environment_;
    ParticleCollisionQuery particleQuery_;
};

}  // namespace zs
