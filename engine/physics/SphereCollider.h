// A sphere collider of `radius`, scaled by the largest of the object's scale axes.
#pragma once

#include "engine/physics/Collider.h"

namespace zs {

class SphereCollider : public Collider {
public:
    /// Field "radius", plus the collider's.
    static void describe(TypeBuilder<SphereCollider>& t);

    float radius() const { return radius_; }
    void setRadius(float radius);

    ShapeDef shapeDef(const Vec3& scale) const override;

private:
    float radius_ = 0.5f;
};

}  // namespace zs
