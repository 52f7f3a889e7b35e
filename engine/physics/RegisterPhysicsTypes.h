// Makes the physics components creatable by name from scene files and templates.
#pragma once

namespace zs {

/// Registers BoxCollider, SphereCollider, CapsuleCollider, MeshCollider, RigidBody,
/// ConfigurableJoint and CharacterBody under their class names. Safe to call more than once.
void registerPhysicsTypes();

}  // namespace zs
