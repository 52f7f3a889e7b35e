// The triangles of one level piece in world space: a ground grid, a wall or prop box, a
// cylinder or sphere prop, a ramp wedge, or a building with its plinth, roof slab and windows.
#pragma once

#include "content/LevelGeometry.h"
#include "engine/render/MeshBuilder.h"

namespace zs {

class LevelPieceMesh {
public:
    /// Appends `piece` to `out`, its vertices shaded by `shade`. A building's roof slab goes to
    /// `roof` and its windows to `windows` when they are given (they have surfaces of their own).
    static void append(const LevelPiece& piece, MeshBuilder& out, const Color& shade, MeshBuilder* roof = nullptr,
                       MeshBuilder* windows = nullptr);
};

}  // namespace zs
