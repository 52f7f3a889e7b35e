/*
 * Turns edge lengths and object scale into a box's half extents: size 2 at scale -3 gives 6 * 0.5
 * = 3.
 */
#include "engine/physics/BoxCollider.h"

namespace zs {

void BoxCollider::describe(TypeBuilder<BoxCollider>& t) {
    t.inherit<Collider>();
    t.field("size", &BoxCollider::size_);
}

void BoxCollider::setSize(const Vec3& size) {
    size_ = glm::abs(size);
    refreshShape();
}

ShapeDef BoxCollider::shapeDef(const Vec3& scale) const {
    return {.type = ShapeType::Box, .halfExtents = glm::abs(size_ * scale) * 0.5f};
}

}  // namespace zs
