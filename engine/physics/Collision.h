// What a collision hook receives: the other collider, its body, where the two touch and how hard.
// Built for one delivery; do not keep it (or its pointers) past the hook.
#pragma once

#include "engine/core/Math.h"

#include <vector>

namespace zs {

class Collider;
class Object;
class RigidBody;

/// One point where two colliders touch; the normal points toward the receiving collider.
struct ContactPoint {
    Vec3 point{0.f};
    Vec3 normal{0.f};
    float separation = 0.f;
};

class Collision {
public:
    /// The collider that was hit (the other one, seen from the receiving component).
    Collider* collider = nullptr;
    /// The other collider's rigid body, nullptr for static geometry.
    RigidBody* rigidbody = nullptr;
    /// Velocity of the receiver relative to the other at the first contact (zero on exit).
    Vec3 relativeVelocity{0.f};
    /// Total impulse of the step on the receiver (zero on exit).
    Vec3 impulse{0.f};
    /// Contact points of the step (empty on exit).
    std::vector<ContactPoint> contacts;

    /// The other collider's object.
    Object* object() const;
};

}  // namespace zs
