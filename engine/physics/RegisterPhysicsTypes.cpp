/*
 * Ties the physics component classes to string names in TypeRegistry, so a further component needs
 * its own include and line here.
 */
#include "engine/physics/RegisterPhysicsTypes.h"

#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/CharacterBody.h"
#include "engine/physics/ConfigurableJoint.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/RigidBody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/scene/TypeRegistry.h"

namespace zs {

void registerPhysicsTypes() {
    // The string, not the C++ class name, is the lookup key, so renaming a class must leave it
    // unchanged or existing scenes stop matching.
    TypeRegistry::registerType<BoxCollider>("BoxCollider");
    TypeRegistry::registerType<SphereCollider>("SphereCollider");
    TypeRegistry::registerType<CapsuleCollider>("CapsuleCollider");
    TypeRegistry::registerType<MeshCollider>("MeshCollider");
    TypeRegistry::registerType<RigidBody>("RigidBody");
    TypeRegistry::registerType<ConfigurableJoint>("ConfigurableJoint");
    TypeRegistry::registerType<CharacterBody>("CharacterBody");
}

}  // namespace zs
