// Builds meshes in code: boxes, planes, spheres, cylinders, capsules, extruded outlines, and
// merged static meshes (many pieces, each placed and coloured, in one mesh and one draw).
//
//   MeshBuilder b;
//   b.setColor({0.5f, 0.4f, 0.3f, 1}).setTransform(TRS({0, 1, 0}, kQuatIdentity, kVec3One));
//   b.addBox({2, 2, 2});
//   MeshPtr crate = b.build("crate");
//
// Triangles are wound from their vertex normals, so every piece faces outward whatever
// transform it was placed with (a mirroring scale included).
#pragma once

#include "engine/core/Math.h"
#include "engine/render/Mesh.h"

#include <string>
#include <vector>

namespace zs {

class MeshBuilder {
public:
    /// Places the pieces added after this call (mesh space); identity at the start.
    MeshBuilder& setTransform(const Mat4& transform);
    /// Colours the pieces added after this call (multiplied into the material's colour).
    MeshBuilder& setColor(const Color& color);

    /// A box of the given full size centred on the origin.
    MeshBuilder& addBox(const Vec3& size);
    /// A flat rectangle in the x-z plane facing +y, `cells` quads along each side.
    MeshBuilder& addPlane(float width, float depth, int cells = 1);
    MeshBuilder& addSphere(float radius, int segments = 16, int rings = 10);
    /// A cylinder along y centred on the origin, with or without end caps.
    MeshBuilder& addCylinder(float radius, float height, int segments = 16, bool caps = true);
    /// A capsule along y centred on the origin; `height` includes both hemispheres (it is
    /// raised to 2 * radius when shorter).
    MeshBuilder& addCapsule(float radius, float height, int segments = 16, int rings = 6);
    /// An outline in the x-z plane (either winding, concave allowed, no self-crossing) raised
    /// from y = 0 to y = height, with top and bottom caps. Fewer than three points add nothing.
    MeshBuilder& addExtrusion(const std::vector<Vec2>& outline, float height);
    /// Appends another mesh under the current transform, its vertex colours times the current
    /// colour: how static level pieces become one mesh.
    MeshBuilder& addMesh(const Mesh& mesh);

    size_t vertexCount() const { return vertices_.size(); }
    size_t triangleCount() const { return indices_.size() / 3; }
    /// The mesh so far; the builder keeps its content and can build again.
    MeshPtr build(std::string name = {}) const;
    void clear();

    /// One-call shapes in white, for renderers whose material gives the colour.
    static MeshPtr box(const Vec3& size);
    static MeshPtr plane(float width, float depth, int cells = 1);
    static MeshPtr sphere(float radius, int segments = 16, int rings = 10);
    static MeshPtr cylinder(float radius, float height, int segments = 16);
    static MeshPtr capsule(float radius, float height, int segments = 16, int rings = 6);
    static MeshPtr extrusion(const std::vector<Vec2>& outline, float height);

private:
    uint32_t vertex(const Vec3& localPos, const Vec3& localNormal);
    /// Adds a triangle wound so its face points along the mean of its vertex normals.
    void triangle(uint32_t a, uint32_t b, uint32_t c);
    void quad(const Vec3& p0, const Vec3& p1, const Vec3& p2, const Vec3& p3, const Vec3& normal);
    void capFan(const std::vector<Vec2>& outline, float y, const Vec3& normal);

    std::vector<MeshVertex> vertices_;
    std::vector<uint32_t> indices_;
    Mat4 transform_{1.f};
    glm::mat3 normalMatrix_{1.f};
    Color color_{1.f, 1.f, 1.f, 1.f};
};

}  // namespace zs
