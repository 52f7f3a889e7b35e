// The six planes of a camera's view volume, for deciding which renderers the camera can see.
#pragma once

#include "engine/core/Math.h"
#include "engine/render/Bounds.h"

#include <array>

namespace zs {

class Frustum {
public:
    Frustum() = default;
    /// Planes of projection * view (OpenGL clip space, depth -w..w).
    explicit Frustum(const Mat4& viewProjection);

    /// True when some part of the box may be inside (conservative: a box near a corner can
    /// pass while just outside, never the other way round).
    bool intersects(const Bounds& box) const;
    bool contains(const Vec3& point) const;

private:
    std::array<Vec4, 6> planes_{};  // xyz inward normal, w offset; normalised
};

}  // namespace zs
