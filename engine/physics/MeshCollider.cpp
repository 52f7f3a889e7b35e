#include "engine/physics/MeshCollider.h"

#include "engine/physics/PhysicsSystem.h"
#include "engine/scene/Scene.h"

namespace zs {

void MeshCollider::setMesh(std::shared_ptr<const PhysicsMesh> mesh) {
    mesh_ = std::move(mesh);
    // A mesh given after enabling (or taken away) puts the collider in or out of the world.
    PhysicsSystem* s = scene().findSystem<PhysicsSystem>();
    if (!s || !isActiveAndEnabled()) return;
    s->removeCollider(*this);
    s->addCollider(*this);
}

ShapeDef MeshCollider::shapeDef(const Vec3& scale) const {
    return {.type = ShapeType::Mesh, .mesh = mesh_, .meshScale = scale};
}

}  // namespace zs
