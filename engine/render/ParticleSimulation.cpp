/*
 * Steps one emitter's particles: simulate() first ages, moves and collides the living ones, then
 * advances the cycle clock and spawns from bursts and rate. New particles therefore first move on
 * the next step. Living particles keep moving after play ends, while emission depends on the
 * playing, enabled and cycle-done flags together.
 */
#include "engine/render/ParticleSimulation.h"

#include <algorithm>
#include <cmath>

namespace zs {

namespace {
constexpr float kGravity = 9.81f;
}

float ParticleSimulation::random01() {
    // xorshift32: quick, seedable, and private to this emitter.
    rng_ ^= rng_ << 13;
    // The state must not be 0, since shifts and xors would keep it there; the constructor and
    // seed() replace 0 with 1.
    rng_ ^= rng_ >> 17;
    rng_ ^= rng_ << 5;
    // Keeps the top 24 bits, which a float holds exactly, so the result stays below 1.
    return float(rng_ >> 8) / float(1u << 24);
}

void ParticleSimulation::play() {
    // Only a finished cycle rewinds; otherwise play() resumes at the current time.
    if (cycleDone_) {
        time_ = 0.f;
        cycleDone_ = false;
    }
    playing_ = true;
    emissionEnabled_ = true;
}

void ParticleSimulation::stop(bool clearParticles) {
    playing_ = false;
    time_ = 0.f;
    emitDebt_ = 0.f;
    cycleDone_ = false;
    if (clearParticles) clear();
}

bool ParticleSimulation::isEmitting() const {
    return playing_ && emissionEnabled_ && !cycleDone_;
}

void ParticleSimulation::spawn(const Mat4& m) {
    if (int(particles_.size()) >= std::max(0, settings.maxParticles)) return;
    Particle p;
    Vec3 localPos{0.f}, localDir{0.f, 0.f, 1.f};
    switch (settings.shape) {
        case ParticleShape::Point: break;
        case ParticleShape::Sphere: {
            Vec3 d;
            do {
                // Redraws points outside the unit ball to keep the spread even, and those near its
                // centre because they give no usable direction.
                d = Vec3(random01(), random01(), random01()) * 2.f - 1.f;
            } while (SqrMagnitude(d) > 1.f || SqrMagnitude(d) < 1e-6f);
            localDir = Normalized(d);
            localPos = d * settings.radius;
            break;
        }
        case ParticleShape::Cone: {
            float a = 2.f * kPi * random01();
            // The square root spreads points evenly over the disc: a draw of 0.25 gives r = 0.5,
            // and a quarter of the area lies within it.
            float r = std::sqrt(random01());
            float spread = std::tan(Clamp(settings.coneAngle, 0.f, 89.f) * kDeg2Rad);
            Vec2 disc{std::cos(a) * r, std::sin(a) * r};
            localPos = Vec3(disc.x, disc.y, 0.f) * settings.radius;
            // Direction leans with distance from the axis: straight ahead at the centre, the full
            // cone angle at the rim.
            localDir = Normalized(Vec3(disc.x * spread, disc.y * spread, 1.f));
            break;
        }
    }
    p.position = Vec3(m * Vec4(localPos, 1.f));
    // w = 0 leaves out the emitter's translation, and normalizing keeps its scale from changing
    // the speed.
    p.velocity = Normalized(Vec3(m * Vec4(localDir, 0.f))) * pick(settings.startSpeed);
    // The floor keeps the age / lifetime division in appendBillboards valid.
    p.lifetime = std::max(1e-3f, pick(settings.startLifetime));
    p.startSize = pick(settings.startSize);
    particles_.push_back(p);
}

void ParticleSimulation::emit(int count, const Mat4& emitterToWorld) {
    for (int i = 0; i < count; ++i) spawn(emitterToWorld);
}

void ParticleSimulation::simulate(float dt, const Mat4& emitterToWorld,
                                  const ParticleCollisionQuery& query) {
    hits_.clear();
    if (dt <= 0.f) return;
    Vec3 gravity{0.f, -kGravity * settings.gravityModifier, 0.f};
    // Drag 0.5 over 0.1 s keeps 0.95 of the velocity; the clamp makes a long step stop a particle,
    // not reverse it.
    float keep = Clamp01(1.f - settings.drag * dt);
    for (Particle& p : particles_) {
        p.age += dt;
        if (p.age >= p.lifetime) continue;
        p.velocity = (p.velocity + gravity * dt) * keep;
        Vec3 next = p.position + p.velocity * dt;
        if (settings.collision && query) {
            if (auto hit = query(p.position, next)) {
                hits_.push_back(*hit);
                Vec3 n = Normalized(hit->normal);
                p.velocity = Reflect(p.velocity, n) * settings.bounce;
                // Lifts the particle off the surface so its next path does not start on it.
                next = hit->point + n * 0.01f;
                p.age += p.lifetime * settings.lifetimeLoss;
            }
        }
        p.position = next;
    }
    std::erase_if(particles_, [](const Particle& p) { return p.age >= p.lifetime; });

    if (!playing_ || cycleDone_) return;
    float duration = std::max(settings.duration, 1e-3f);
    float before = time_, after = time_ + dt;
    // Bursts whose moment falls inside this step, across a cycle wrap when looping.
    auto burstsBetween = [&](float from, float to) {
        for (const ParticleBurst& b : settings.bursts)
            if (b.time >= from && b.time < to && emissionEnabled_) emit(b.count, emitterToWorld);
    };
    if (before == 0.f && emissionEnabled_)  // a burst at 0 fires on the first step
        for (const ParticleBurst& b : settings.bursts)
            if (b.time == 0.f) emit(b.count, emitterToWorld);
    float emitUntil = after;
    if (after >= duration) {
        // Starting just above 0 avoids repeating the bursts at 0 fired above. With duration 5, a
        // step from 4.9 to 5.1 covers 4.9 to 5 here, then 0 to 0.1 after the wrap.
        burstsBetween(before == 0.f ? 1e-9f : before, duration);
        if (settings.looping) {
            time_ = std::fmod(after, duration);
            burstsBetween(0.f, time_);
        } else {
            emitUntil = duration;
            time_ = duration;
            cycleDone_ = true;
        }
    } else {
        burstsBetween(before == 0.f ? 1e-9f : before, after);
        time_ = after;
    }
    if (emissionEnabled_) {
        // Carries the fraction over: rate 10 and dt 0.25 give 2.5, so 2 spawn and 0.5 waits; the
        // next step reaches 3. Spawns refused at maxParticles are not owed later.
        emitDebt_ += settings.rateOverTime * std::max(0.f, emitUntil - before);
        int whole = int(emitDebt_);
        emitDebt_ -= float(whole);
        emit(whole, emitterToWorld);
    }
    if (cycleDone_) playing_ = false;
}

void ParticleSimulation::appendBillboards(std::vector<Billboard>& out) const {
    for (const Particle& p : particles_) {
        float t = Clamp01(p.age / p.lifetime);
        Color c = settings.startColor * Lerp(settings.lifeStartColor, settings.lifeEndColor, t);
        // Start size 0.2 with an end scale of 3 is 0.4 at half life.
        float size = p.startSize * LerpUnclamped(1.f, settings.endSizeScale, t);
        out.push_back({p.position, size, c});
    }
}

}  // namespace zs
