// The particles of one emitter, moved on the CPU: emission by rate and bursts over a duration,
// lifetime, speed, size and colour over life, gravity, and collisions through a query the owner
// supplies. The ParticleSystem component drives one per object; it needs no scene, so it runs
// the same headless and in benchmarks.
#pragma once

#include "engine/core/Math.h"
#include "engine/render/RenderFrame.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace zs {

/// A value picked uniformly between min and max for each particle.
struct ParticleRange {
    float min = 1.f;
    float max = 1.f;
};

struct ParticleBurst {
    float time = 0.f;  ///< seconds into each cycle
    int count = 10;
};

enum class ParticleShape { Point, Sphere, Cone };

struct ParticleSettings {
    /// Length of one emission cycle in seconds.
    float duration = 5.f;
    /// Starts a new cycle after each one (otherwise emission stops at the end of the first).
    bool looping = true;
    ParticleRange startLifetime{1.f, 1.f};
    ParticleRange startSpeed{2.f, 2.f};
    /// Full width of the sprite in world units.
    ParticleRange startSize{0.2f, 0.2f};
    Color startColor{1.f, 1.f, 1.f, 1.f};
    /// Colour over life: from `lifeStartColor` at birth to `lifeEndColor` at death, times the
    /// start colour.
    Color lifeStartColor{1.f, 1.f, 1.f, 1.f};
    Color lifeEndColor{1.f, 1.f, 1.f, 1.f};
    /// Size at death as a multiple of the start size (linear over life).
    float endSizeScale = 1.f;
    /// Particles per second while emitting.
    float rateOverTime = 10.f;
    std::vector<ParticleBurst> bursts;
    /// Multiple of the world's gravity (9.81 down).
    float gravityModifier = 0.f;
    /// Fraction of speed lost per second.
    float drag = 0.f;
    ParticleShape shape = ParticleShape::Cone;
    /// Spawn radius for Sphere and Cone.
    float radius = 0.1f;
    /// Half-angle in degrees of the cone around the emitter's forward (+z).
    float coneAngle = 25.f;
    int maxParticles = 1000;
    bool additive = false;

    /// Particles test their path each step against the collision query.
    bool collision = false;
    /// Layers particles collide with (bit per layer); all but "Ignore Raycast" (2) by default.
    uint32_t collidesWith = ~(1u << 2);
    /// Share of speed kept after a hit.
    float bounce = 0.3f;
    /// Share of its whole lifetime a particle loses at a hit (1: it dies at the first hit).
    float lifetimeLoss = 0.f;
};

struct Particle {
    Vec3 position;
    Vec3 velocity;
    float age = 0.f;
    float lifetime = 1.f;
    float startSize = 0.2f;
};

/// What a particle's path ran into: the point and normal, and the collider's owner tag.
struct ParticleHit {
    Vec3 point;
    Vec3 normal{0.f, 1.f, 0.f};
    uint64_t target = 0;
};

/// Finds the first thing on the segment from -> to, if any.
using ParticleCollisionQuery = std::function<std::optional<ParticleHit>(const Vec3& from, const Vec3& to)>;

class ParticleSimulation {
public:
    explicit ParticleSimulation(uint32_t seed = 1) : rng_(seed ? seed : 1) {}

    ParticleSettings settings;

    /// Restarts the random sequence (settings and particles stay).
    void seed(uint32_t seed) { rng_ = seed ? seed : 1; }

    /// Starts (or resumes) the cycle from its current time; emission is switched on.
    void play();
    /// Stops emitting and rewinds the cycle; living particles fade out unless `clear`.
    void stop(bool clear = false);
    /// Kills every particle.
    void clear() { particles_.clear(); }
    /// Emission on or off without stopping the simulation (living particles go on).
    void setEmitting(bool on) { emissionEnabled_ = on; }
    bool emissionEnabled() const { return emissionEnabled_; }
    /// Playing, and either in a cycle that emits or with particles still alive.
    bool isAlive() const { return playing_ || !particles_.empty(); }
    bool isPlaying() const { return playing_; }
    /// Emitting now: playing, emission on, and a looping or unfinished cycle.
    bool isEmitting() const;

    /// Spawns `count` particles at once from the emitter (up to maxParticles).
    void emit(int count, const Mat4& emitterToWorld);
    /// Advances by dt: ages, moves and collides particles, then emits by rate and bursts.
    /// Hits are collected in collisions() until the next call.
    void simulate(float dt, const Mat4& emitterToWorld, const ParticleCollisionQuery& query = {});

    int particleCount() const { return static_cast<int>(particles_.size()); }
    const std::vector<Particle>& particles() const { return particles_; }
    /// Seconds into the current cycle.
    float time() const { return time_; }
    const std::vector<ParticleHit>& collisions() const { return hits_; }

    /// Adds each particle as a sprite with its colour and size over life.
    void appendBillboards(std::vector<Billboard>& out) const;

private:
    float random01();
    float pick(const ParticleRange& r) { return r.min + (r.max - r.min) * random01(); }
    void spawn(const Mat4& emitterToWorld);

    std::vector<Particle> particles_;
    std::vector<ParticleHit> hits_;
    float time_ = 0.f;
    float emitDebt_ = 0.f;
    bool playing_ = false;
    bool emissionEnabled_ = true;
    bool cycleDone_ = false;
    uint32_t rng_;
};

}  // namespace zs
