/*
 * Turns a label into one text run for the UI drawer, copying its settings and scaling the font
 * from canvas units to pixels: 14 units at 2 pixels per unit give 28. Empty or fully transparent
 * labels add no command.
 */
#include "engine/ui/Text.h"

namespace zs {

// Labels start dark grey, readable on the default white panels.
Text::Text() {
    color = {0.196f, 0.196f, 0.196f, 1.f};
}

void Text::appendDraw(UiDrawList& out, const UiRect& rect, float pixelsPerUnit) const {
    Color c = drawnColor();
    if (text.empty() || c.a <= 0.f) return;
    UiTextRun run;
    run.text = text;
    run.rect = rect;
    run.size = float(fontSize) * pixelsPerUnit;
    run.color = c;
    run.alignment = alignment;
    run.bold = fontStyle == FontStyle::Bold;
    run.wrap = wrap;
    out.commands.push_back({std::move(run)});
}

void Text::describe(TypeBuilder<Text>& t) {
    t.inherit<Graphic>();
    t.field("text", &Text::text);
    t.field("fontSize", &Text::fontSize);
    t.field("alignment", &Text::alignment);
    t.field("fontStyle", &Text::fontStyle);
    t.field("wrap", &Text::wrap);
}

}  // namespace zs
