// A half line from an origin along a unit direction: what a camera hands to picking and ray casts.
#pragma once

#include "engine/core/Math.h"

namespace zs {

struct Ray {
    Vec3 origin;
    Vec3 direction{0.f, 0.f, 1.f};

    /// The point `distance` along the ray.
    Vec3 getPoint(float distance) const { return origin + direction * distance; }
};

}  // namespace zs
