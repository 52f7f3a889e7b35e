// The geometry section of a scene file, as plain data: ground slabs, walls, buildings, ramps and
// props, each with a surface material. Read by the LevelBuilder.
//
//   "geometry": {
//     "ground":    [ { "size": [60, 60], "position": [0, 0, 0], "material": "grass", "cells": 8 } ],
//     "walls":     [ { "from": [-10, 5], "to": [10, 5], "height": 2.5, "thickness": 0.3,
//                      "material": "brick" } ],
//     "buildings": [ { "position": [8, 0, 12], "size": [6, 4, 8], "rotation": 15,
//                      "material": "plaster", "roof": "roof", "windows": true } ],
//     "ramps":     [ { "position": [0, 0, -6], "size": [3, 1.5, 6], "rotation": 0,
//                      "material": "concrete" } ],
//     "props":     [ { "shape": "box", "position": [2, 0, 3], "size": [1, 1, 1], "rotation": 30,
//                      "material": "wood" } ] }
//
// Positions are the bottom centre of a piece (the top centre of a ground slab); sizes are full
// widths (x), heights (y) and depths (z) before the turn of "rotation" degrees about y. A ramp
// rises from its -z end to its +z end. Prop shapes: "box", "cylinder" (size x is the diameter),
// "sphere" (size x is the diameter). A bad entry is a warning and is skipped; an unknown
// material is a warning and draws as concrete.
#pragma once

#include "engine/core/Math.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zs {

enum class LevelPieceKind { Ground, Wall, Building, Ramp, Prop };
enum class PropShape { Box, Cylinder, Sphere };

struct LevelPiece {
    LevelPieceKind kind = LevelPieceKind::Prop;
    PropShape shape = PropShape::Box;
    Vec3 position{0.f};
    Vec3 size{1.f};
    float yaw = 0.f;
    /// Surface name (see SurfaceMaterial).
    std::string material = "concrete";
    /// Buildings: the roof's surface (their own when empty).
    std::string roof;
    /// Buildings: rows of dark windows on every side.
    bool windows = false;
    /// Ground: quads along each side (finer ground shades better under point lights).
    int cells = 1;
};

struct LevelGeometry {
    std::vector<LevelPiece> pieces;

    /// The "geometry" member of a scene file's text (an empty geometry when there is none);
    /// nullopt with an error line naming `origin` when the text is not a JSON object.
    static std::optional<LevelGeometry> parse(std::string_view sceneText, const std::string& origin);
    /// Reads and parses a scene file; nullopt with an error line when it cannot.
    static std::optional<LevelGeometry> read(const std::string& path);
};

}  // namespace zs
