// Scene queries for game code: ray casts, line casts and sphere tests against the colliders of
// one scene, with a layer mask and a rule for triggers (ignored unless asked). Cheap to make:
//   Physics physics(scene());
//   if (auto hit = physics.raycast(origin, dir, 120.f, mask)) hit->collider->object().tag();
#pragma once

#include "engine/physics/Layers.h"
#include "engine/physics/PhysicsTypes.h"
#include "engine/physics/RaycastHit.h"

#include <optional>
#include <vector>

namespace zs {

class Collider;
class PhysicsSystem;
class Scene;

class Physics {
public:
    static constexpr float kInfinity = 1e30f;

    /// The queries of `scene` (its physics world is made on first use).
    explicit Physics(Scene& scene);

    /// Closest hit. A ray that starts inside a collider does not hit that collider.
    std::optional<RaycastHit> raycast(const Vec3& origin, const Vec3& direction,
                                      float maxDistance = kInfinity,
                                      uint32_t layerMask = Layers::kDefaultRaycastLayers,
                                      QueryTriggers triggers = QueryTriggers::Ignore) const;
    /// Every collider along the ray, nearest first.
    std::vector<RaycastHit> raycastAll(const Vec3& origin, const Vec3& direction,
                                       float maxDistance = kInfinity,
                                       uint32_t layerMask = Layers::kDefaultRaycastLayers,
                                       QueryTriggers triggers = QueryTriggers::Ignore) const;
    /// Closest hit between two points.
    std::optional<RaycastHit> linecast(const Vec3& start, const Vec3& end,
                                       uint32_t layerMask = Layers::kDefaultRaycastLayers,
                                       QueryTriggers triggers = QueryTriggers::Ignore) const;
    /// Colliders touching or inside the sphere (valid for the current call).
    std::vector<Collider*> overlapSphere(const Vec3& center, float radius,
                                         uint32_t layerMask = Layers::kAllLayers,
                                         QueryTriggers triggers = QueryTriggers::Ignore) const;
    bool checkSphere(const Vec3& center, float radius, uint32_t layerMask = Layers::kAllLayers,
                     QueryTriggers triggers = QueryTriggers::Ignore) const;

    /// The scene's layer names and collision matrix (call refreshCollisionFilter after
    /// changing the matrix while bodies exist).
    Layers& layers() const;
    void refreshCollisionFilter() const;
    Vec3 gravity() const;
    void setGravity(const Vec3& g) const;

private:
    PhysicsSystem& system_;
};

}  // namespace zs
