// The static geometry a navigation mesh is built from: triangle meshes in world space, each
// either walkable ground (floors, ramps, roofs; too steep parts are dropped by slope) or
// blocking only (geometry agents must not stand on, such as props and fences).
#pragma once

#include "engine/core/Math.h"

#include <cstdint>
#include <vector>

namespace zs {

struct NavTriangleMesh {
    std::vector<Vec3> vertices;    ///< world space
    std::vector<uint32_t> indices;  ///< three per triangle; cross(v1 - v0, v2 - v0) points out of the walkable side
    bool walkable = true;           ///< false: rasterised as obstacle only
};

struct NavBuildInput {
    std::vector<NavTriangleMesh> meshes;

    /// Adds an axis-aligned box as twelve triangles (a building block or a floor slab).
    void addBox(const Vec3& min, const Vec3& max, bool walkable = true);
    /// Adds a flat quad at height y spanning [min.x, max.x] x [min.y, max.y] in x and z.
    void addGround(float minX, float minZ, float maxX, float maxZ, float y = 0.f);
    size_t triangleCount() const;
};

}  // namespace zs
