// What the UI draws in one frame, in screen pixels (origin bottom-left), back to front:
// coloured or sprite-textured triangles and text runs, each with an optional clip rect.
// Built by the UISystem from the widgets, drawn by the UiDrawer; tests read it headless.
#pragma once

#include "engine/core/Math.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/TextAnchor.h"
#include "engine/ui/UiGeometry.h"

#include <string>
#include <variant>
#include <vector>

namespace zs {

struct UiTriangles {
    /// Three points per triangle.
    std::vector<Vec2> points;
    /// Sprite coordinates per point (0..1, v up); empty for a solid colour.
    std::vector<Vec2> uvs;
    Color color{1.f, 1.f, 1.f, 1.f};
    SpritePtr sprite;
};

struct UiTextRun {
    std::string text;
    /// The box the text is aligned in.
    UiRect rect;
    /// Glyph height in pixels.
    float size = 14.f;
    Color color{0.f, 0.f, 0.f, 1.f};
    TextAnchor alignment = TextAnchor::UpperLeft;
    bool bold = false;
    /// Breaks lines at the rect's width.
    bool wrap = true;
};

struct UiDrawCommand {
    std::variant<UiTriangles, UiTextRun> item;
    /// Nothing outside it is drawn (scroll viewports); ignored when `clipped` is false.
    UiRect clip;
    bool clipped = false;
};

struct UiDrawList {
    std::vector<UiDrawCommand> commands;
    void clear() { commands.clear(); }
};

}  // namespace zs
