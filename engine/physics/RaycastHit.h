// One result of a ray cast through Physics: where, which way the surface faces, how far along the
// ray, and which collider (whose object carries the tag and the layer).
#pragma once

#include "engine/core/Math.h"

namespace zs {

class Collider;
class Object;
class RigidBody;
class Transform;

struct RaycastHit {
    Vec3 point{0.f};
    Vec3 normal{0.f};
    float distance = 0.f;
    /// The collider hit; valid for the current call only (hold a Handle to keep it).
    Collider* collider = nullptr;

    /// The collider's object, its transform and its body (nullptr for static geometry).
    Object* object() const;
    Transform* transform() const;
    RigidBody* rigidbody() const;
};

}  // namespace zs
