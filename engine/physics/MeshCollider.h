// A triangle mesh collider for static level geometry (and kinematic movers): never on a dynamic
// body. The mesh is shared; triangles are one-sided for rays (see PhysicsMesh). Without a mesh
// the collider stays out of the world.
#pragma once

#include "engine/physics/Collider.h"

#include <memory>

namespace zs {

class MeshCollider : public Collider {
public:
    const std::shared_ptr<const PhysicsMesh>& mesh() const { return mesh_; }
    void setMesh(std::shared_ptr<const PhysicsMesh> mesh);

    ShapeDef shapeDef(const Vec3& scale) const override;

private:
    std::shared_ptr<const PhysicsMesh> mesh_;
};

}  // namespace zs
