/*
 * Turns one level piece into triangles by setting a colour and a transform on a MeshBuilder and
 * then adding a primitive, so both have to be set before each add. The kind picks the branch, and
 * placed() supplies the world matrix for each of them. A building can spread over three builders:
 * body and plinth, roof slab, and windows.
 */
#include "content/LevelPieceMesh.h"

#include <algorithm>

namespace zs {

namespace {

// The offset is turned by the yaw before the position is added, so a piece turns about its bottom
// centre and its parts stay together.
Mat4 placed(const LevelPiece& p, const Vec3& localOffset, const Vec3& scale = kVec3One) {
    const Quat turn = AngleAxis(p.yaw, kVec3Up);
    return TRS(p.position + turn * localOffset, turn, scale);
}

void addWindows(const LevelPiece& p, MeshBuilder& out) {
    constexpr float kFloor = 3.f, kSpacing = 2.6f, kWidth = 1.1f, kHeight = 1.3f, kDepth = 0.08f;
    // Capped so an outsized building in a damaged file cannot ask for millions of windows.
    constexpr int kMaxRows = 40;
    // The cast drops the fraction: a height of 7 gives 2 rows, and anything under 4 gives none.
    const int floors = std::min(kMaxRows, static_cast<int>((p.size.y - 1.f) / kFloor));
    for (int side = 0; side < 4; ++side) {
        const bool alongX = side < 2;
        const float span = alongX ? p.size.x : p.size.z;
        const float half = (alongX ? p.size.z : p.size.x) * 0.5f;
        const float sign = side % 2 == 0 ? 1.f : -1.f;
        const int columns = std::min(kMaxRows, static_cast<int>((span - 1.f) / kSpacing));
        for (int f = 0; f < floors; ++f) {
            for (int c = 0; c < columns; ++c) {
                // Centres the row on the wall: a span of 8 gives 2 columns, at -1.3 and 1.3.
                const float along = (c - (columns - 1) * 0.5f) * kSpacing;
                const float y = 1.6f + f * kFloor;
                const Vec3 offset = alongX ? Vec3(along, y, sign * half) : Vec3(sign * half, y, along);
                const Vec3 size = alongX ? Vec3(kWidth, kHeight, kDepth) : Vec3(kDepth, kHeight, kWidth);
                out.setTransform(placed(p, offset)).addBox(size);
            }
        }
    }
}

}  // namespace

void LevelPieceMesh::append(const LevelPiece& p, MeshBuilder& out, const Color& shade, MeshBuilder* roof,
                            MeshBuilder* windows) {
    out.setColor(shade);
    switch (p.kind) {
    case LevelPieceKind::Ground:
        out.setTransform(placed(p, kVec3Zero)).addPlane(p.size.x, p.size.z, p.cells);
        break;
    case LevelPieceKind::Wall:
        out.setTransform(placed(p, {0.f, p.size.y * 0.5f, 0.f})).addBox(p.size);
        break;
    case LevelPieceKind::Building: {
        out.setTransform(placed(p, {0.f, p.size.y * 0.5f, 0.f})).addBox(p.size);
        // A darker plinth along the foot of the walls.
        out.setColor(shade * Color(0.72f, 0.72f, 0.72f, 1.f))
            .setTransform(placed(p, {0.f, 0.2f, 0.f}))
            .addBox({p.size.x + 0.08f, 0.4f, p.size.z + 0.08f});
        // Without a roof builder the slab joins the body, and setting `shade` again undoes the
        // plinth's darker colour.
        MeshBuilder& top = roof ? *roof : out;
        top.setColor(shade).setTransform(placed(p, {0.f, p.size.y + 0.1f, 0.f}))
            .addBox({p.size.x + 0.3f, 0.2f, p.size.z + 0.3f});
        if (p.windows) {
            MeshBuilder& w = windows ? *windows : out;
            w.setColor({0.55f, 0.6f, 0.65f, 1.f});
            addWindows(p, w);
        }
        break;
    }
    case LevelPieceKind::Ramp: {
        // The wedge's side outline in (z, y), extruded along x: outline x maps to world z, the
        // extrusion axis to x and outline z to y (a rotation, so faces stay outward).
        const float l = p.size.z * 0.5f;
        const std::vector<Vec2> outline = {{-l, 0.f}, {l, 0.f}, {l, p.size.y}};
        Mat4 toWedge(0.f);
        toWedge[0] = Vec4(0.f, 0.f, 1.f, 0.f);
        toWedge[1] = Vec4(1.f, 0.f, 0.f, 0.f);
        toWedge[2] = Vec4(0.f, 1.f, 0.f, 0.f);
        // The extrusion starts at zero, so half the width is taken off to centre it. With size (3,
        // 1.5, 6) the high outline corner (3, 1.5) starts at x -1.5, y 1.5, z 3.
        toWedge[3] = Vec4(-p.size.x * 0.5f, 0.f, 0.f, 1.f);
        out.setTransform(placed(p, kVec3Zero) * toWedge).addExtrusion(outline, p.size.x);
        break;
    }
    case LevelPieceKind::Prop: {
        const Mat4 m = placed(p, {0.f, p.size.y * 0.5f, 0.f});
        switch (p.shape) {
        case PropShape::Box: out.setTransform(m).addBox(p.size); break;
        case PropShape::Cylinder: out.setTransform(m).addCylinder(p.size.x * 0.5f, p.size.y, 16); break;
        case PropShape::Sphere:
            // The radius comes from the width and the scale stretches the other axes: size (2, 1,
            // 2) is a radius of 1 squashed to half height.
            out.setTransform(placed(p, {0.f, p.size.y * 0.5f, 0.f}, {1.f, p.size.y / p.size.x, p.size.z / p.size.x}))
                .addSphere(p.size.x * 0.5f, 16, 10);
            break;
        }
        break;
    }
    }
    // Leaves `out` with an identity transform and white for whoever adds to it next.
    out.setTransform(Mat4(1.f)).setColor({1.f, 1.f, 1.f, 1.f});
}

}  // namespace zs
