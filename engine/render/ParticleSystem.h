// A particle effect on an object: a ParticleSimulation moved each frame from the object's
// transform, drawn as camera-facing sprites. With collision on, particles bounce off the scene's
// colliders (physics line casts on the `collidesWith` layers, or the RenderSystem's particle
// collision query when one is set), and both the hit object and this one get
// onParticleCollision.
#pragma once

#include "engine/render/ParticleSimulation.h"
#include "engine/scene/Component.h"
#include "engine/scene/TypeBuilder.h"

namespace zs {

class ParticleSystem : public Component {
public:
    static void describe(TypeBuilder<ParticleSystem>& t);
    void awake() override;
    void onEnable() override;
    void onDisable() override;
    void update() override;

    /// Duration, looping, lifetime, speed, size, colours, rate, bursts, shape, collision.
    ParticleSettings& settings() { return sim_.settings; }
    const ParticleSettings& settings() const { return sim_.settings; }
    /// Starts on awake (true by default).
    bool playOnAwake() const { return playOnAwake_; }
    void setPlayOnAwake(bool on) { playOnAwake_ = on; }

    void play();
    /// Stops emitting; living particles fade out unless `clear`.
    void stop(bool clear = false);
    void clear() { sim_.clear(); }
    /// Spawns particles at once, playing or not.
    void emit(int count);
    /// Emission on or off; the system keeps simulating what is alive.
    void setEmissionEnabled(bool on) { sim_.setEmitting(on); }
    bool emissionEnabled() const { return sim_.emissionEnabled(); }

    /// Playing: emitting, or a cycle that ended with particles still alive (false after stop).
    bool isPlaying() const;
    bool isEmitting() const { return sim_.isEmitting(); }
    int particleCount() const { return sim_.particleCount(); }
    const ParticleSimulation& simulation() const { return sim_; }

private:
    ParticleSimulation sim_;
    bool playOnAwake_ = true;
    bool stopped_ = false;
};

}  // namespace zs
