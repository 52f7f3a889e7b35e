/*
 * Turns simple shapes into the triangle meshes a navigation mesh is built from, appending one mesh
 * per call, so overlapping shapes are kept as given.
 */
#include "engine/nav/NavBuildInput.h"

namespace zs {

void NavBuildInput::addBox(const Vec3& mn, const Vec3& mx, bool walkable) {
    NavTriangleMesh m;
    m.walkable = walkable;
    // Corners 0 to 3 ring the bottom and corner i + 4 sits directly above corner i.
    m.vertices = {{mn.x, mn.y, mn.z}, {mx.x, mn.y, mn.z}, {mx.x, mn.y, mx.z}, {mn.x, mn.y, mx.z},
                  {mn.x, mx.y, mn.z}, {mx.x, mx.y, mn.z}, {mx.x, mx.y, mx.z}, {mn.x, mx.y, mx.z}};
    // Outward faces, wound so that the top's normal points up.
    m.indices = {4, 7, 6, 4, 6, 5,   // top
                 0, 1, 2, 0, 2, 3,   // bottom
                 0, 4, 5, 0, 5, 1,   // -z
                 2, 6, 7, 2, 7, 3,   // +z
                 3, 7, 4, 3, 4, 0,   // -x
                 1, 5, 6, 1, 6, 2};  // +x
    meshes.push_back(std::move(m));
}

void NavBuildInput::addGround(float minX, float minZ, float maxX, float maxZ, float y) {
    NavTriangleMesh m;
    m.vertices = {{minX, y, minZ}, {maxX, y, minZ}, {maxX, y, maxZ}, {minX, y, maxZ}};
    // Wound so the normal points up: for 0, 3, 2 the edges are (0, 0, dz) and (dx, 0, dz), whose
    // cross product is (0, dz * dx, 0).
    m.indices = {0, 3, 2, 0, 2, 1};
    meshes.push_back(std::move(m));
}

size_t NavBuildInput::triangleCount() const {
    size_t n = 0;
    for (const NavTriangleMesh& m : meshes) n += m.indices.size() / 3;
    return n;
}

}  // namespace zs
