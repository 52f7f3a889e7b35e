/*
 * Turns shape parameters into vertex and index arrays. The shape methods compute points in local
 * space, send them through vertex(), which applies the current transform and colour, and join them
 * through triangle(), which settles the winding and drops empty faces. Merging a finished mesh
 * bypasses triangle() and copies the source's index order. Pieces share the same arrays, so new
 * indices are offset by the vertices already present. Transform and colour are baked in as
 * vertices are added, so changing them later leaves earlier pieces alone.
 */
#include "engine/render/MeshBuilder.h"

#include <algorithm>
#include <cmath>

namespace zs {

MeshBuilder& MeshBuilder::setTransform(const Mat4& transform) {
    transform_ = transform;
    // The inverse transpose keeps normals perpendicular under uneven scale: scaling x by 2 turns
    // the slope normal (1, 1, 0) into (0.5, 1, 0) before vertex() normalizes it. It must change
    // together with transform_.
    normalMatrix_ = glm::transpose(glm::inverse(glm::mat3(transform)));
    return *this;
}

MeshBuilder& MeshBuilder::setColor(const Color& color) {
    color_ = color;
    return *this;
}

uint32_t MeshBuilder::vertex(const Vec3& localPos, const Vec3& localNormal) {
    MeshVertex v;
    v.position = Vec3(transform_ * Vec4(localPos, 1.f));
    v.normal = Normalized(normalMatrix_ * localNormal);
    v.color = color_;
    vertices_.push_back(v);
    return static_cast<uint32_t>(vertices_.size() - 1);
}

// Expects the three vertices to be stored already, since both the area test and the winding come
// from their transformed positions and normals.
void MeshBuilder::triangle(uint32_t a, uint32_t b, uint32_t c) {
    const Vec3& pa = vertices_[a].position;
    Vec3 face = Cross(vertices_[b].position - pa, vertices_[c].position - pa);
    // The cross product's length is twice the area, and it is compared squared: legs of 0.001 give
    // 1e-12 and stay, legs of 0.0001 give 1e-16 and are dropped. Sizes count after the transform.
    if (SqrMagnitude(face) < 1e-14f) return;  // degenerate (a pole or a zero-size piece)
    Vec3 n = vertices_[a].normal + vertices_[b].normal + vertices_[c].normal;
    // Swapping two corners reverses the face, so callers may pass corners in either order as long
    // as the normals point outward.
    if (Dot(face, n) < 0.f) std::swap(b, c);
    indices_.insert(indices_.end(), {a, b, c});
}

// Corners must run around the perimeter, because the two triangles share the p0-p2 diagonal. Four
// new vertices per call keep edges between neighbouring quads hard.
void MeshBuilder::quad(const Vec3& p0, const Vec3& p1, const Vec3& p2, const Vec3& p3,
                       const Vec3& normal) {
    uint32_t a = vertex(p0, normal), b = vertex(p1, normal), c = vertex(p2, normal),
             d = vertex(p3, normal);
    triangle(a, b, c);
    triangle(a, c, d);
}

MeshBuilder& MeshBuilder::addBox(const Vec3& size) {
    Vec3 h = size * 0.5f;
    // Each face: its normal axis and two in-plane axes.
    const Vec3 axes[3] = {kVec3Right, kVec3Up, kVec3Forward};
    for (int axis = 0; axis < 3; ++axis) {
        Vec3 u = axes[(axis + 1) % 3], v = axes[(axis + 2) % 3];
        // Dotting with an axis picks that component of the half size: for size (2, 4, 6) and axis
        // 0, hn is 1, hu is 2 and hv is 3.
        float hu = Dot(h, u), hv = Dot(h, v), hn = Dot(h, axes[axis]);
        for (float sign : {1.f, -1.f}) {
            Vec3 n = axes[axis] * sign, c = n * hn;
            quad(c - u * hu - v * hv, c + u * hu - v * hv, c + u * hu + v * hv,
                 c - u * hu + v * hv, n);
        }
    }
    return *this;
}

MeshBuilder& MeshBuilder::addPlane(float width, float depth, int cells) {
    cells = std::max(1, cells);
    // Starts at the negative corner so the plane is centred: width 10 with 4 cells gives x0 = -5
    // and dx = 2.5.
    float x0 = -width * 0.5f, z0 = -depth * 0.5f, dx = width / cells, dz = depth / cells;
    for (int i = 0; i < cells; ++i)
        for (int j = 0; j < cells; ++j) {
            float x = x0 + i * dx, z = z0 + j * dz;
            quad({x, 0, z}, {x + dx, 0, z}, {x + dx, 0, z + dz}, {x, 0, z + dz}, kVec3Up);
        }
    return *this;
}

// Builds a grid of rings + 1 rows by segments + 1 columns. The last column repeats the first one's
// positions, so the index loop needs no wrap-around; 16 segments and 10 rings store 17 * 11 = 187
// vertices.
MeshBuilder& MeshBuilder::addSphere(float radius, int segments, int rings) {
    segments = std::max(3, segments);
    rings = std::max(2, rings);
    uint32_t base = static_cast<uint32_t>(vertices_.size());
    for (int r = 0; r <= rings; ++r) {
        float phi = kPi * r / rings;  // from the top pole down
        for (int s = 0; s <= segments; ++s) {
            float theta = 2.f * kPi * s / segments;
            Vec3 n{std::sin(phi) * std::cos(theta), std::cos(phi), std::sin(phi) * std::sin(theta)};
            vertex(n * radius, n);
        }
    }
    uint32_t stride = static_cast<uint32_t>(segments + 1);
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            // a and b are neighbours on one row, c and d lie below them on the next. On the top
            // row a and b coincide, so the first triangle has no area and triangle() drops it.
            uint32_t a = base + r * stride + s, b = a + 1, c = a + stride, d = c + 1;
            triangle(a, c, b);
            triangle(b, c, d);
        }
    return *this;
}

MeshBuilder& MeshBuilder::addCylinder(float radius, float height, int segments, bool caps) {
    segments = std::max(3, segments);
    float h = height * 0.5f;
    uint32_t base = static_cast<uint32_t>(vertices_.size());
    for (int s = 0; s <= segments; ++s) {
        float theta = 2.f * kPi * s / segments;
        Vec3 n{std::cos(theta), 0.f, std::sin(theta)};
        vertex(n * radius + Vec3(0, -h, 0), n);
        vertex(n * radius + Vec3(0, h, 0), n);
    }
    for (int s = 0; s < segments; ++s) {
        // Side vertices are stored as bottom, top pairs, so a and b are the bottom and top of one
        // column, c and d those of the next.
        uint32_t a = base + 2 * s, b = a + 1, c = a + 2, d = a + 3;
        triangle(a, b, c);
        triangle(c, b, d);
    }
    if (caps) {
        // The caps get their own vertices because their normals point along y, not outward. The
        // circle leaves out the closing point that the side repeats, as the triangulation closes
        // the outline itself.
        std::vector<Vec2> circle;
        for (int s = 0; s < segments; ++s) {
            float theta = 2.f * kPi * s / segments;
            circle.push_back({std::cos(theta) * radius, std::sin(theta) * radius});
        }
        capFan(circle, h, kVec3Up);
        capFan(circle, -h, kVec3Down);
    }
    return *this;
}

MeshBuilder& MeshBuilder::addCapsule(float radius, float height, int segments, int rings) {
    segments = std::max(3, segments);
    rings = std::max(1, rings);
    // Radius 0.5 and height 2 leave 0.5 here. At 0 the two equator rows coincide, and the band
    // between them is dropped as zero-area triangles.
    float half = std::max(0.f, height * 0.5f - radius);  // half the straight part
    uint32_t base = static_cast<uint32_t>(vertices_.size());
    // Latitude rows from the top pole to the bottom one; the two equator rows sit at the ends
    // of the straight part, so the band between them is the cylinder.
    int rows = 0;
    for (int hemi = 0; hemi < 2; ++hemi)
        for (int r = 0; r <= rings; ++r, ++rows) {
            // The first hemisphere runs phi from 0 to a quarter turn of latitude, the second from
            // there to the bottom pole, so the equator is stored twice with the same normals but
            // different y.
            float phi = kPi * 0.5f * (hemi == 0 ? float(r) / rings : 1.f + float(r) / rings);
            float y = std::cos(phi) * radius + (hemi == 0 ? half : -half);
            for (int s = 0; s <= segments; ++s) {
                float theta = 2.f * kPi * s / segments;
                Vec3 n{std::sin(phi) * std::cos(theta), std::cos(phi),
                       std::sin(phi) * std::sin(theta)};
                vertex({n.x * radius, y, n.z * radius}, n);
            }
        }
    uint32_t stride = static_cast<uint32_t>(segments + 1);
    // rows ends at 2 * (rings + 1), 14 for 6 rings, and each row is joined to the one below it,
    // across the equator as well.
    for (int r = 0; r + 1 < rows; ++r)
        for (int s = 0; s < segments; ++s) {
            uint32_t a = base + r * stride + s, b = a + 1, c = a + stride, d = c + 1;
            triangle(a, c, b);
            triangle(b, c, d);
        }
    return *this;
}

namespace {

// Shoelace sum: positive when the points run counter-clockwise with x right and y up. The square
// (0,0), (1,0), (1,1), (0,1) gives 1, and -1 in reverse order.
float signedArea(const std::vector<Vec2>& p) {
    float a = 0.f;
    for (size_t i = 0; i < p.size(); ++i) {
        const Vec2 &u = p[i], &v = p[(i + 1) % p.size()];
        a += u.x * v.y - v.x * u.y;
    }
    return a * 0.5f;
}

// Twice the signed area of abc: positive for a left turn at b, zero when the points are in line.
float cross2(const Vec2& a, const Vec2& b, const Vec2& c) {
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

// Needs a, b, c counter-clockwise. Points on an edge count as inside, so an outline point touching
// a candidate ear blocks it.
bool insideTriangle(const Vec2& p, const Vec2& a, const Vec2& b, const Vec2& c) {
    return cross2(a, b, p) >= 0.f && cross2(b, c, p) >= 0.f && cross2(c, a, p) >= 0.f;
}

/// Ear clipping of a simple polygon; returns index triples into the outline.
std::vector<uint32_t> triangulate(std::vector<Vec2> poly) {
    std::vector<uint32_t> out;
    std::vector<uint32_t> idx(poly.size());
    for (uint32_t i = 0; i < idx.size(); ++i) idx[i] = i;
    // Reverses the indices, not the points, so the returned triples still refer to the caller's
    // order, which capFan relies on.
    if (signedArea(poly) < 0.f) std::reverse(idx.begin(), idx.end());  // work counter-clockwise
    // Each pass removes one corner or breaks out, so this bound is only a backstop.
    size_t guard = idx.size() * idx.size() + 8;
    while (idx.size() > 3 && guard-- > 0) {
        bool clipped = false;
        for (size_t i = 0; i < idx.size(); ++i) {
            uint32_t ia = idx[(i + idx.size() - 1) % idx.size()], ib = idx[i],
                     ic = idx[(i + 1) % idx.size()];
            const Vec2 &a = poly[ia], &b = poly[ib], &c = poly[ic];
            // Corners in line with their neighbours are skipped too; they may become clippable
            // once a neighbour is gone.
            if (cross2(a, b, c) <= 0.f) continue;  // reflex corner
            bool blocked = false;
            for (uint32_t j : idx)
                if (j != ia && j != ib && j != ic && insideTriangle(poly[j], a, b, c)) {
                    blocked = true;
                    break;
                }
            if (blocked) continue;
            out.insert(out.end(), {ia, ib, ic});
            idx.erase(idx.begin() + static_cast<std::ptrdiff_t>(i));
            clipped = true;
            break;
        }
        if (!clipped) break;  // not simple: keep what was clipped
    }
    // The last three corners need no test. A fully clipped outline of n points gives n - 2
    // triangles, so 5 points return 9 indices.
    if (idx.size() == 3) out.insert(out.end(), {idx[0], idx[1], idx[2]});
    return out;
}

}  // namespace

// Stores the outline in its given order, so triple entry i is vertex base + i. The same triples
// serve top and bottom, because triangle() turns them to match the normal.
void MeshBuilder::capFan(const std::vector<Vec2>& outline, float y, const Vec3& normal) {
    uint32_t base = static_cast<uint32_t>(vertices_.size());
    for (const Vec2& p : outline) vertex({p.x, y, p.y}, normal);
    std::vector<uint32_t> tris = triangulate(outline);
    for (size_t t = 0; t + 2 < tris.size(); t += 3)
        triangle(base + tris[t], base + tris[t + 1], base + tris[t + 2]);
}

MeshBuilder& MeshBuilder::addExtrusion(const std::vector<Vec2>& outline, float height) {
    if (outline.size() < 3) return *this;
    // Walls: the outward side of each edge depends on the outline's winding.
    float turn = signedArea(outline) >= 0.f ? -1.f : 1.f;
    for (size_t i = 0; i < outline.size(); ++i) {
        Vec2 a = outline[i], b = outline[(i + 1) % outline.size()];
        Vec2 e = b - a;
        // A repeated point gives an edge without direction, which could not be normalized, so it
        // gets no wall.
        if (glm::length(e) < kEpsilon) continue;
        // For the counter-clockwise square starting (0,0), (1,0), the first edge is (1, 0), turn
        // is -1 and the normal is (0, 0, -1), away from the interior. A clockwise outline flips
        // the sign.
        Vec3 n = Normalized(Vec3(e.y, 0.f, -e.x) * -turn);
        quad({a.x, 0, a.y}, {b.x, 0, b.y}, {b.x, height, b.y}, {a.x, height, a.y}, n);
    }
    capFan(outline, height, kVec3Up);
    capFan(outline, 0.f, kVec3Down);
    return *this;
}

MeshBuilder& MeshBuilder::addMesh(const Mesh& mesh) {
    uint32_t base = static_cast<uint32_t>(vertices_.size());
    Color keep = color_;
    for (const MeshVertex& v : mesh.vertices()) {
        // vertex() reads color_, so it is set to the product for each source vertex and restored
        // after the loop.
        color_ = keep * v.color;
        vertex(v.position, v.normal);
    }
    color_ = keep;
    // The source is already wound; keep its order (re-deriving could flip flat-shaded seams).
    for (uint32_t i : mesh.indices()) indices_.push_back(base + i);
    if (glm::determinant(glm::mat3(transform_)) < 0.f)  // a mirror flips every face
        for (size_t t = indices_.size() - mesh.indices().size(); t + 2 < indices_.size(); t += 3)
            std::swap(indices_[t + 1], indices_[t + 2]);
    return *this;
}

MeshPtr MeshBuilder::build(std::string name) const {
    return std::make_shared<Mesh>(vertices_, indices_, std::move(name));
}

// Transform and colour stay as set, so pieces added next still use them.
void MeshBuilder::clear() {
    vertices_.clear();
    indices_.clear();
}

// These helpers each start from a fresh builder, so the shape has the identity transform and white
// vertices.
MeshPtr MeshBuilder::box(const Vec3& size) { return MeshBuilder().addBox(size).build("box"); }
MeshPtr MeshBuilder::plane(float width, float depth, int cells) {
    return MeshBuilder().addPlane(width, depth, cells).build("plane");
}
MeshPtr MeshBuilder::sphere(float radius, int segments, int rings) {
    return MeshBuilder().addSphere(radius, segments, rings).build("sphere");
}
MeshPtr MeshBuilder::cylinder(float radius, float height, int segments) {
    return MeshBuilder().addCylinder(radius, height, segments).build("cylinder");
}
MeshPtr MeshBuilder::capsule(float radius, float height, int segments, int rings) {
    return MeshBuilder().addCapsule(radius, height, segments, rings).build("capsule");
}
MeshPtr MeshBuilder::extrusion(const std::vector<Vec2>& outline, float height) {
    return MeshBuilder().addExtrusion(outline, height).build("extrusion");
}

}  // namespace zs
