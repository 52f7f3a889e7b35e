// A text label drawn with DejaVu Sans: string, size in canvas units, colour, alignment in its
// rect, bold or regular, wrapped at the rect's width unless told otherwise.
#pragma once

#include "engine/ui/Graphic.h"
#include "engine/ui/TextAnchor.h"

#include <string>

namespace zs {

enum class FontStyle { Normal, Bold };

class Text : public Graphic {
public:
    static void describe(TypeBuilder<Text>& t);
    Text();

    std::string text;
    /// Glyph height in canvas units.
    int fontSize = 14;
    TextAnchor alignment = TextAnchor::UpperLeft;
    FontStyle fontStyle = FontStyle::Normal;
    /// Breaks lines at the rect's width (false: one line per '\n', overflowing sideways).
    bool wrap = true;

    void appendDraw(UiDrawList& out, const UiRect& rect, float pixelsPerUnit) const override;
};

}  // namespace zs
