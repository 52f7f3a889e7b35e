/*
 * Reaches the other object through its collider, giving nullptr when none is set.
 */
#include "engine/physics/Collision.h"

#include "engine/physics/Collider.h"
#include "engine/scene/Object.h"

namespace zs {

Object* Collision::object() const { return collider ? &collider->object() : nullptr; }

}  // namespace zs
