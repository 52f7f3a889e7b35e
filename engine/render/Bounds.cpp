#include "engine/render/Bounds.h"

#include <algorithm>

namespace zs {

Bounds Bounds::transformed(const Mat4& m) const {
    if (empty()) return {};
    // Arvo's method: the new extents are the absolute matrix times the old extents.
    Vec3 c = Vec3(m * Vec4(center(), 1.f));
    Vec3 e = extents();
    Vec3 ne{0.f};
    for (int col = 0; col < 3; ++col)
        for (int row = 0; row < 3; ++row) ne[row] += std::fabs(m[col][row]) * e[col];
    return {c - ne, c + ne};
}

float Bounds::distanceTo(const Vec3& p) const {
    if (empty()) return std::numeric_limits<float>::max();
    Vec3 q = glm::clamp(p, min, max);
    return glm::length(p - q);
}

}  // namespace zs
