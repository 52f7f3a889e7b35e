// The part of an image's rect that a fill amount shows, as triangles: a bar growing from one
// edge (horizontal, vertical) or a pie sweeping round the centre (radial). Pure geometry; the
// UI drawer turns the triangles into coloured or textured vertices.
#pragma once

#include "engine/ui/UiGeometry.h"

#include <vector>

namespace zs {

enum class FillMethod { Horizontal, Vertical, Radial360 };

/// Where the fill starts. Horizontal: Left, Right; vertical: Bottom, Top; radial: the edge
/// the sweep starts from (Bottom, Right, Top, Left).
enum class FillOrigin { Left = 0, Right = 1, Bottom = 0, Top = 1, RadialBottom = 0, RadialRight = 1, RadialTop = 2, RadialLeft = 3 };

/// Triangles (three points each) covering `amount` (0..1) of `rect`. Radial fills sweep
/// clockwise or counter-clockwise by angle; the pie's edge follows the rect's border.
std::vector<Vec2> fillTriangles(const UiRect& rect, FillMethod method, int origin, float amount, bool clockwise);

/// Area of a triangle list, for checks.
float trianglesArea(const std::vector<Vec2>& triangles);

}  // namespace zs
