/*
 * Ties a ParticleSimulation to the life of its object. While enabled, the component is registered
 * with the engine's RenderWorld, which reads the particles when it builds a frame. Each update
 * picks a collision query, steps the simulation at the object's current transform, and then
 * reports the step's collisions to the object hit and to this one. Those hooks may destroy either
 * object, so update works on handles from that point on.
 */
#include "engine/render/ParticleSystem.h"

#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/physics/Physics.h"
#include "engine/physics/RaycastHit.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/RenderWorld.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Object.h"
#include "engine/scene/Scene.h"

namespace zs {

void ParticleSystem::awake() {
    // Seeded from the engine's random source, so a seeded run repeats its effects too.
    sim_.seed(uint32_t(random().range(1, 1 << 30)));
    // Comes after seeding, so that an effect started here already draws from the seeded sequence.
    if (playOnAwake_) play();
}

void ParticleSystem::onEnable() {
    scene().system<RenderSystem>();  // the scene's render hook
    RenderWorld::of(engine()).add(*this);
}

void ParticleSystem::onDisable() {
    // A plain service lookup, because of() would create a RenderWorld just to remove something
    // from it.
    if (RenderWorld* world = engine().service<RenderWorld>()) world->remove(*this);
}

void ParticleSystem::play() {
    stopped_ = false;
    sim_.play();
}

void ParticleSystem::stop(bool clearParticles) {
    stopped_ = true;
    sim_.stop(clearParticles);
}

void ParticleSystem::emit(int count) { sim_.emit(count, transform().localToWorldMatrix()); }

bool ParticleSystem::isPlaying() const {
    // With 5 particles left after a cycle ran out, the second test still says playing; after
    // stop() the same 5 do not count, as stopped_ is set.
    return sim_.isPlaying() || (!stopped_ && sim_.particleCount() > 0);
}

void ParticleSystem::update() {
    // Stays empty when collision is off, and is passed to simulate() that way.
    ParticleCollisionQuery query;
    if (sim_.settings.collision) {
        const ParticleCollisionQuery& custom = scene().system<RenderSystem>().particleCollisionQuery();
        if (custom) {
            query = custom;
        } else {
            // The scene's colliders, through a line cast along each particle's step.
            query = [physics = Physics(scene()), mask = sim_.settings.collidesWith](
                        const Vec3& from, const Vec3& to) -> std::optional<ParticleHit> {
                auto hit = physics.linecast(from, to, mask);
                if (!hit || !hit->collider) return std::nullopt;
                return ParticleHit{hit->point, hit->normal, RenderSystem::objectToTarget(*hit->object())};
            };
        }
    }
    sim_.simulate(time().deltaTime(), transform().localToWorldMatrix(), query);
    if (sim_.collisions().empty()) return;
    // Copy the targets first: a hook may destroy this system or the objects hit.
    std::vector<Handle<Object>> hit;
    // One entry per collision, duplicates kept: an object struck by 3 particles in this step is
    // notified 3 times.
    for (const ParticleHit& h : sim_.collisions()) hit.push_back(RenderSystem::objectFromTarget(h.target));
    Handle<Object> self = object().handle();
    for (const Handle<Object>& target : hit) {
        Object* other = target.get();
        Object* me = self.get();
        if (!other || !me || other->isDestroyed() || me->isDestroyed()) continue;
        RenderWorld::notify(*other, [me](Component& c) { c.onParticleCollision(*me); });
        // The first round of hooks may have destroyed either object, so both pointers are fetched
        // again before the second.
        if ((other = target.get()) && (me = self.get()))
            RenderWorld::notify(*me, [other](Component& c) { c.onParticleCollision(*other); });
    }
}

void ParticleSystem::describe(TypeBuilder<ParticleSystem>& t) {
    t.field("playOnAwake", &ParticleSystem::playOnAwake_);
}

}  // namespace zs
