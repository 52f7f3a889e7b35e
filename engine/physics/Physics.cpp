/*
 * Passes scene queries to the physics world and translates its answers for game code. The world
 * reports shape ids; PhysicsSystem::colliderOf turns each into a Collider, and an id without one
 * is dropped from the result. The object holds only a reference to the scene's PhysicsSystem, so
 * it must not be used after that system is gone.
 */
#include "engine/physics/Physics.h"

#include "engine/physics/PhysicsSystem.h"
#include "engine/scene/Scene.h"

namespace zs {

namespace {

std::optional<RaycastHit> toHit(const PhysicsSystem& s, const PhysicsRayHit& h) {
    Collider* c = s.colliderOf(h.shape);
    // For a single cast this reads as a miss; no farther hit is looked for.
    if (!c) return std::nullopt;
    return RaycastHit{h.point, h.normal, h.distance, c};
}

}  // namespace

// Unlike findSystem, this gives a reference, so the queries need no null test.
Physics::Physics(Scene& scene) : system_(scene.system<PhysicsSystem>()) {}

std::optional<RaycastHit> Physics::raycast(const Vec3& origin, const Vec3& direction,
                                           float maxDistance, uint32_t layerMask,
                                           QueryTriggers triggers) const {
    auto hit = system_.world().raycast(origin, direction, maxDistance, layerMask, triggers);
    return hit ? toHit(system_, *hit) : std::nullopt;
}

std::vector<RaycastHit> Physics::raycastAll(const Vec3& origin, const Vec3& direction,
                                            float maxDistance, uint32_t layerMask,
                                            QueryTriggers triggers) const {
    std::vector<RaycastHit> out;
    // Hits keep the order the world gave them, and the list may be shorter than the world's.
    for (const PhysicsRayHit& h :
         system_.world().raycastAll(origin, direction, maxDistance, layerMask, triggers))
        if (auto hit = toHit(system_, h)) out.push_back(*hit);
    return out;
}

std::optional<RaycastHit> Physics::linecast(const Vec3& start, const Vec3& end,
                                            uint32_t layerMask, QueryTriggers triggers) const {
    auto hit = system_.world().linecast(start, end, layerMask, triggers);
    return hit ? toHit(system_, *hit) : std::nullopt;
}

std::vector<Collider*> Physics::overlapSphere(const Vec3& center, float radius,
                                              uint32_t layerMask, QueryTriggers triggers) const {
    // The pointers are plain ones, so a collider destroyed later leaves a dangling entry in a kept
    // list.
    std::vector<Collider*> out;
    for (ShapeId s : system_.world().overlapSphere(center, radius, layerMask, triggers))
        if (Collider* c = system_.colliderOf(s)) out.push_back(c);
    return out;
}

bool Physics::checkSphere(const Vec3& center, float radius, uint32_t layerMask,
                          QueryTriggers triggers) const {
    // Gathers the whole list just to test it, so it costs as much as overlapSphere.
    return !overlapSphere(center, radius, layerMask, triggers).empty();
}

Layers& Physics::layers() const { return system_.world().layers(); }
void Physics::refreshCollisionFilter() const { system_.world().refreshCollisionFilter(); }
Vec3 Physics::gravity() const { return system_.world().gravity(); }
// Const covers only the reference held here; the scene's gravity does change, for every user of
// its world.
void Physics::setGravity(const Vec3& g) const { system_.world().setGravity(g); }

}  // namespace zs
