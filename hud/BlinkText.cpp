/*
 * Flips the alpha of a text between two values from a routine that runs from enabling to
 * disabling.
 */
#include "hud/BlinkText.h"

#include "engine/ui/Text.h"

namespace zs {

void BlinkText::describe(TypeBuilder<BlinkText>& t) { t.field("period", &BlinkText::period); }

void BlinkText::onEnable() {
    if (!txt.get()) txt = Handle<Text>(getComponent<Text>());
    Text* text = txt.get();
    if (!text) return;
    // blink takes only red, green and blue from this copy, so enabling again in the dim phase
    // loses nothing.
    colour_ = text->color;
    routine_ = startRoutine(blink());
}

void BlinkText::onDisable() {
    if (routine_) stopRoutine(routine_);
    routine_ = {};
}

Routine BlinkText::blink() {
    for (;;) {
        co_await waitSeconds(period);
        Text* text = txt.get();
        if (!text) co_return;
        Color c = colour_;
        c.a = text->color.a < 0.9f ? 0.92f : 0.3f;
        text->color = c;
    }
}

}  // namespace zs
