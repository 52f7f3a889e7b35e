/*
 * Keeps a radius made non-negative by its setter and turns it into a sphere shape at world size.
 */
#include "engine/physics/SphereCollider.h"

#include <algorithm>
#include <cmath>

namespace zs {

void SphereCollider::describe(TypeBuilder<SphereCollider>& t) {
    t.inherit<Collider>();
    t.field("radius", &SphereCollider::radius_);
}

void SphereCollider::setRadius(float radius) {
    radius_ = std::fabs(radius);
    refreshShape();
}

ShapeDef SphereCollider::shapeDef(const Vec3& scale) const {
    // Mirrored axes count by size: scale (-3, 1, 2) with radius 0.5 gives 1.5.
    Vec3 s = glm::abs(scale);
    return {.type = ShapeType::Sphere, .radius = radius_ * std::max({s.x, s.y, s.z})};
}

}  // namespace zs
