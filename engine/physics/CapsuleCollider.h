// A capsule collider: `height` from end to end (caps included), `radius`, along `direction`
// (0 = x, 1 = y, 2 = z of the object).
#pragma once

#include "engine/physics/Collider.h"

namespace zs {

class CapsuleCollider : public Collider {
public:
    /// Fields "radius", "height", "direction", plus the collider's.
    static void describe(TypeBuilder<CapsuleCollider>& t);

    float radius() const { return radius_; }
    void setRadius(float radius);
    float height() const { return height_; }
    void setHeight(float height);
    int direction() const { return direction_; }
    void setDirection(int axis);

    ShapeDef shapeDef(const Vec3& scale) const override;

private:
    float radius_ = 0.5f;
    float height_ = 2.f;
    int direction_ = 1;
};

}  // namespace zs
