/*
 * Builds a capsule from radius, end-to-end height and axis, scaled with the object. Accepted
 * setter changes go through refreshShape().
 */
#include "engine/physics/CapsuleCollider.h"

#include "engine/core/Log.h"

#include <algorithm>
#include <cmath>

namespace zs {

void CapsuleCollider::describe(TypeBuilder<CapsuleCollider>& t) {
    t.inherit<Collider>();
    t.field("radius", &CapsuleCollider::radius_);
    t.field("height", &CapsuleCollider::height_);
    t.field("direction", &CapsuleCollider::direction_);
}

void CapsuleCollider::setRadius(float radius) {
    radius_ = std::fabs(radius);
    refreshShape();
}

void CapsuleCollider::setHeight(float height) {
    height_ = std::fabs(height);
    refreshShape();
}

void CapsuleCollider::setDirection(int axis) {
    if (axis < 0 || axis > 2) {
        logError("Capsule direction must be 0 (x), 1 (y) or 2 (z), got ", axis);
        return;
    }
    direction_ = axis;
    refreshShape();
}

ShapeDef CapsuleCollider::shapeDef(const Vec3& scale) const {
    // The field binding exposes direction_ itself, without setDirection's check, so the clamp
    // keeps the indices into s within 0 to 2.
    int axis = Clamp(direction_, 0, 2);
    Vec3 s = glm::abs(scale);
    // The radius grows with the larger of the two cross axes, the height with the long one.
    float across = std::max(s[(axis + 1) % 3], s[(axis + 2) % 3]);
    // Height never drops below the two caps: radius 0.5, height 2, direction 1 and scale (3, 1, 1)
    // give radius 1.5 and height max(2, 3) = 3, a sphere.
    return {.type = ShapeType::Capsule, .radius = radius_ * across,
            .height = std::max(height_ * s[axis], 2.f * radius_ * across), .direction = axis};
}

}  // namespace zs
