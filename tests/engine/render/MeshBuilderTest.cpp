// Built meshes must face outward (or GL culls them away), fit their stated size, and keep a
// merged level's pieces placed and coloured.
#include "engine/core/Log.h"
#include "engine/render/MeshBuilder.h"

#include <gtest/gtest.h>

namespace zs {
namespace {

/// Share of triangles whose face points away from `inside` (1 for a closed convex mesh).
float outwardShare(const Mesh& m, const Vec3& inside) {
    int out = 0, n = 0;
    const auto& v = m.vertices();
    const auto& i = m.indices();
    // Steps over whole triangles only; one or two leftover indices at the end are ignored.
    for (size_t t = 0; t + 2 < i.size(); t += 3, ++n) {
        Vec3 a = v[i[t]].position, b = v[i[t + 1]].position, c = v[i[t + 2]].position;
        // The winding gives the face normal, which is compared with the direction from the inner
        // point to the triangle's centre. A triangle without area gives 0 and does not count as
        // outward.
        if (Dot(Cross(b - a, c - a), (a + b + c) / 3.f - inside) > 0.f) ++out;
    }
    // A mesh without triangles scores 0, so it cannot pass as fully outward.
    return n ? float(out) / float(n) : 0.f;
}

/// Triangles whose face disagrees with their vertex normals (shading would be inside out).
int facesAgainstNormals(const Mesh& m) {
    int bad = 0;
    const auto& v = m.vertices();
    const auto& i = m.indices();
    for (size_t t = 0; t + 2 < i.size(); t += 3) {
        Vec3 a = v[i[t]].position, b = v[i[t + 1]].position, c = v[i[t + 2]].position;
        // The sum is left unnormalised because only the sign of the dot product matters.
        Vec3 n = v[i[t]].normal + v[i[t + 1]].normal + v[i[t + 2]].normal;
        // Zero counts as bad as well, which catches triangles without area and missing normals.
        if (Dot(Cross(b - a, c - a), n) <= 0.f) ++bad;
    }
    return bad;
}

struct ShapeCase {
    const char* name;
    MeshPtr mesh;
    Vec3 size;  // expected bounds
};

TEST(MeshBuilder, ShapesFaceOutwardAndFitTheirSize) {
    // A capsule's height includes its round ends. When it is less than the diameter, as with 0.2
    // against 1, a sphere remains. The prism's outline lies in x and z, with its depth along y, so
    // its z size is 2 * 0.866 = 1.732.
    const ShapeCase cases[] = {
        {"box", MeshBuilder::box({2.f, 1.f, 4.f}), {2.f, 1.f, 4.f}},
        {"sphere", MeshBuilder::sphere(0.5f, 12, 8), {1.f, 1.f, 1.f}},
        {"cylinder", MeshBuilder::cylinder(0.5f, 3.f, 12), {1.f, 3.f, 1.f}},
        {"capsule", MeshBuilder::capsule(0.4f, 2.f, 12, 4), {0.8f, 2.f, 0.8f}},
        {"short capsule is a sphere", MeshBuilder::capsule(0.5f, 0.2f), {1.f, 1.f, 1.f}},
        {"hexagon prism", MeshBuilder::extrusion({{1, 0}, {0.5f, 0.866f}, {-0.5f, 0.866f}, {-1, 0},
                                                  {-0.5f, -0.866f}, {0.5f, -0.866f}}, 2.f),
         {2.f, 2.f, 1.732f}},
    };
    for (const ShapeCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_GT(c.mesh->triangleCount(), 0u);
        Vec3 size = c.mesh->bounds().size();
        EXPECT_NEAR(size.x, c.size.x, 1e-3f);
        EXPECT_NEAR(size.y, c.size.y, 1e-3f);
        EXPECT_NEAR(size.z, c.size.z, 1e-3f);
        // These shapes are all convex, so each face must point away from the centre, and the share
        // is exactly 1.
        EXPECT_EQ(outwardShare(*c.mesh, c.mesh->bounds().center()), 1.f);
        EXPECT_EQ(facesAgainstNormals(*c.mesh), 0);
    }
}

TEST(MeshBuilder, PlaneFacesUpInCells) {
    MeshPtr p = MeshBuilder::plane(10.f, 4.f, 3);
    // Three cells each way give 9 cells of two triangles.
    EXPECT_EQ(p->triangleCount(), 18u);
    for (const MeshVertex& v : p->vertices()) EXPECT_EQ(v.normal, kVec3Up);
    EXPECT_EQ(facesAgainstNormals(*p), 0);
    EXPECT_NEAR(p->bounds().size().x, 10.f, 1e-5f);
}

TEST(MeshBuilder, ConcaveExtrusionCapsCoverTheOutlineOnce) {
    // An L-shaped footprint, clockwise: area 3 of a 2x2 square minus one corner.
    std::vector<Vec2> l = {{0, 0}, {0, 2}, {1, 2}, {1, 1}, {2, 1}, {2, 0}};
    // The outline's second coordinate becomes z, and the extrusion rises from y = 0 to y = 3.
    MeshPtr m = MeshBuilder::extrusion(l, 3.f);
    float top = 0.f, bottom = 0.f;
    const auto& v = m->vertices();
    const auto& i = m->indices();
    for (size_t t = 0; t + 2 < i.size(); t += 3) {
        Vec3 a = v[i[t]].position, b = v[i[t + 1]].position, c = v[i[t + 2]].position;
        // Half the cross product has the triangle's area as its length, so the y parts of a cap
        // add up to its signed area: 3 for the top and -3 for the bottom.
        Vec3 face = Cross(b - a, c - a) * 0.5f;  // area-weighted normal
        // Only cap triangles have all three corners at one height; wall triangles use both.
        if (a.y == 3.f && b.y == 3.f && c.y == 3.f) top += face.y;
        if (a.y == 0.f && b.y == 0.f && c.y == 0.f) bottom += face.y;
    }
    EXPECT_NEAR(top, 3.f, 1e-4f);
    EXPECT_NEAR(bottom, -3.f, 1e-4f);
    EXPECT_EQ(facesAgainstNormals(*m), 0);
    // Every wall, the two notch walls included, faces out of the footprint.
    auto inside = [&](Vec2 p) {  // even-odd rule
        bool in = false;
        // b trails a by one and starts at the last point, which closes the outline. The height
        // comparison comes first, so the division never sees an edge with equal heights.
        for (size_t a = 0, b = l.size() - 1; a < l.size(); b = a++)
            if ((l[a].y > p.y) != (l[b].y > p.y) &&
                p.x < (l[b].x - l[a].x) * (p.y - l[a].y) / (l[b].y - l[a].y) + l[a].x)
                in = !in;
        return in;
    };
    int walls = 0;
    for (size_t t = 0; t + 2 < i.size(); t += 3) {
        Vec3 a = v[i[t]].position, b = v[i[t + 1]].position, c = v[i[t + 2]].position;
        Vec3 n = Normalized(Cross(b - a, c - a));
        // Skips the caps, whose normals point along y, while wall normals are horizontal.
        if (std::fabs(n.y) > 0.5f) continue;
        // Moves a short way from the wall's centre along its normal. A wall facing the wrong way
        // would put this point inside the footprint.
        Vec3 probe = (a + b + c) / 3.f + n * 0.01f;
        EXPECT_FALSE(inside({probe.x, probe.z})) << "wall facing in at " << probe;
        ++walls;
    }
    // Six edges with two triangles each.
    EXPECT_EQ(walls, 12);
    // Two points enclose no area, so the result is a mesh without triangles, not a null pointer.
    EXPECT_EQ(MeshBuilder::extrusion({{0, 0}, {1, 0}}, 1.f)->triangleCount(), 0u);
}

TEST(MeshBuilder, MergedPiecesKeepPlacementColourAndFacing) {
    MeshPtr cube = MeshBuilder::box({1.f, 1.f, 1.f});
    MeshBuilder level;
    // Colour and transform are set before addMesh because they apply to the piece added next.
    level.setColor({1.f, 0.f, 0.f, 1.f}).setTransform(TRS({5.f, 0.f, 0.f}, kQuatIdentity, kVec3One));
    level.addMesh(*cube);
    // A mirrored piece must still face outward after the merge.
    level.setColor({0.f, 0.f, 1.f, 1.f}).setTransform(TRS({-5.f, 0.f, 0.f}, Euler(0, 45, 0), {-1.f, 2.f, 1.f}));
    level.addMesh(*cube);
    MeshPtr merged = level.build("level");
    ASSERT_EQ(merged->triangleCount(), 2 * cube->triangleCount());
    // The first cube ends at 5 + 0.5. The second sets the height: 0.5 scaled by 2 gives 1.
    EXPECT_NEAR(merged->bounds().max.x, 5.5f, 1e-5f);
    EXPECT_NEAR(merged->bounds().max.y, 1.f, 1e-5f);
    // Both pieces come from the same cube and are stored in the order added, so the second starts
    // exactly halfway.
    size_t half = merged->vertices().size() / 2;
    EXPECT_EQ(merged->vertices().front().color, Color(1, 0, 0, 1));
    EXPECT_EQ(merged->vertices()[half].color, Color(0, 0, 1, 1));
    EXPECT_EQ(facesAgainstNormals(*merged), 0);
    // The first half of the indices refers only to the first half of the vertices, so that piece
    // can stand alone. The outward check needs one convex shape around its inner point.
    Mesh right(std::vector<MeshVertex>(merged->vertices().begin(), merged->vertices().begin() + half),
               std::vector<uint32_t>(merged->indices().begin(), merged->indices().begin() + merged->indices().size() / 2));
    EXPECT_EQ(outwardShare(right, {5.f, 0.f, 0.f}), 1.f);
}

TEST(Mesh, BadIndicesAreDroppedWithAnErrorAndChangesBumpTheVersion) {
    LogCapture log;
    std::vector<MeshVertex> v(3);
    v[1].position = {1, 0, 0};
    v[2].position = {0, 1, 0};
    // Triangle 0 1 2 is kept, 0 1 7 is dropped because only vertices 0 to 2 exist, and the last 2
    // has no partners.
    Mesh m(v, {0, 1, 2, 0, 1, 7, 2});
    EXPECT_EQ(m.triangleCount(), 1u);
    EXPECT_TRUE(log.contains("dropped 1 triangles"));
    EXPECT_TRUE(log.contains("not a multiple of 3"));
    uint32_t before = m.version();
    m.setData(v, {2, 1, 0});
    // The version must rise even though the vertices and the triangle count are the same as
    // before.
    EXPECT_GT(m.version(), before);
    EXPECT_NE(Mesh().id(), m.id());
}

}  // namespace
}  // namespace zs
