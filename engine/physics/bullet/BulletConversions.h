// Conversions between the engine's math types and Bullet's; the one place where both meet.
// Private to engine/physics/bullet.
#pragma once

#include "engine/core/Math.h"

#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

namespace zs {

inline btVector3 toBt(const Vec3& v) { return btVector3(v.x, v.y, v.z); }
inline btQuaternion toBt(const Quat& q) { return btQuaternion(q.x, q.y, q.z, q.w); }
inline btTransform toBt(const Vec3& p, const Quat& q) { return btTransform(toBt(q), toBt(p)); }

inline Vec3 fromBt(const btVector3& v) {
    return Vec3(float(v.x()), float(v.y()), float(v.z()));
}
inline Quat fromBt(const btQuaternion& q) {
    return Quat(float(q.w()), float(q.x()), float(q.y()), float(q.z()));
}

}  // namespace zs
