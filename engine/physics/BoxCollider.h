// A box collider: `size` (edge lengths, scaled with the object) around the collider's centre.
#pragma once

#include "engine/physics/Collider.h"

namespace zs {

class BoxCollider : public Collider {
public:
    /// Fields "size", plus the collider's.
    static void describe(TypeBuilder<BoxCollider>& t);

    const Vec3& size() const { return size_; }
    void setSize(const Vec3& size);

    ShapeDef shapeDef(const Vec3& scale) const override;

private:
    Vec3 size_{1.f};
};

}  // namespace zs
