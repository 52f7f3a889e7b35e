/*
 * Takes the six planes out of a view-projection matrix and tests boxes and points against them; a
 * negative distance means outside.
 */
#include "engine/render/Frustum.h"

#include <algorithm>
#include <cmath>

namespace zs {

Frustum::Frustum(const Mat4& m) {
    // glm indexes by column first, so this gathers row i.
    auto row = [&](int i) { return Vec4(m[0][i], m[1][i], m[2][i], m[3][i]); };
    Vec4 r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
    // Clip space keeps -w <= x <= w, so r3 + r0 is the left plane and r3 - r0 the right; then
    // bottom, top, near, far.
    planes_ = {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
    for (Vec4& p : planes_) {
        float len = glm::length(Vec3(p));
        if (len > 0.f) p /= len;
    }
}

bool Frustum::intersects(const Bounds& box) const {
    if (box.empty()) return false;
    Vec3 c = box.center(), e = box.extents();
    for (const Vec4& p : planes_) {
        Vec3 n{p};
        // The box's half-size along n: a centre more than r behind the plane puts the whole box
        // outside.
        float r = e.x * std::fabs(n.x) + e.y * std::fabs(n.y) + e.z * std::fabs(n.z);
        if (glm::dot(n, c) + p.w < -r) return false;
    }
    return true;
}

bool Frustum::contains(const Vec3& point) const {
    return std::all_of(planes_.begin(), planes_.end(),
                       [&](const Vec4& p) { return glm::dot(Vec3(p), point) + p.w >= 0.f; });
}

}  // namespace zs
