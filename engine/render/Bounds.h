// Axis-aligned box in world or mesh space: what culling, shadow fitting and picking work with.
#pragma once

#include "engine/core/Math.h"

#include <limits>

namespace zs {

struct Bounds {
    Vec3 min{std::numeric_limits<float>::max()};
    Vec3 max{-std::numeric_limits<float>::max()};

    /// A box from its centre and full size.
    static Bounds fromCenterSize(const Vec3& center, const Vec3& size) {
        return {center - size * 0.5f, center + size * 0.5f};
    }
    /// True until a point has been added.
    bool empty() const { return min.x > max.x; }
    Vec3 center() const { return (min + max) * 0.5f; }
    /// Half the size on each axis.
    Vec3 extents() const { return empty() ? kVec3Zero : (max - min) * 0.5f; }
    Vec3 size() const { return empty() ? kVec3Zero : max - min; }
    void encapsulate(const Vec3& p) {
        min = glm::min(min, p);
        max = glm::max(max, p);
    }
    void encapsulate(const Bounds& b) {
        if (b.empty()) return;
        encapsulate(b.min);
        encapsulate(b.max);
    }
    bool contains(const Vec3& p) const {
        return p.x >= min.x && p.y >= min.y && p.z >= min.z && p.x <= max.x && p.y <= max.y &&
               p.z <= max.z;
    }
    /// The box around this one after a transform (all eight corners moved).
    Bounds transformed(const Mat4& m) const;
    /// Distance from p to the nearest point of the box (0 inside).
    float distanceTo(const Vec3& p) const;
};

}  // namespace zs
