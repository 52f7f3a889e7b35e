/*
 * Counts frames against real time and turns the count into text once per interval; refresh also
 * runs at start, which empties the text before a first figure exists.
 */
#include "hud/FPSCounter.h"

#include "data/PrefKeys.h"
#include "engine/core/Time.h"
#include "engine/scene/Engine.h"
#include "engine/ui/Text.h"

#include <cmath>
#include <string>

namespace zs {

void FPSCounter::describe(TypeBuilder<FPSCounter>& t) { t.field("refreshSeconds", &FPSCounter::refreshSeconds); }

void FPSCounter::start() {
    if (!txt.get()) txt = Handle<Text>(getComponent<Text>());
    refresh();
}

void FPSCounter::update() {
    elapsed_ += time().unscaledDeltaTime();
    ++frames_;
    if (elapsed_ < refreshSeconds) return;
    // Divided by the time that really passed, not by refreshSeconds: 31 frames in 0.52 s give
    // 59.6, shown as "60 FPS".
    fps = float(frames_) / elapsed_;
    elapsed_ = 0.f;
    frames_ = 0;
    refresh();
}

void FPSCounter::refresh() {
    Text* text = txt.get();
    if (!text) return;
    const PrefStore* prefs = engine().service<PrefStore>();
    const bool shown = (prefs ? keys::showFPS.read(*prefs) : keys::showFPS.def) > 0;
    if (!shown) fps = 0.f;
    text->text = shown && fps > 0.f ? std::to_string(int(std::lround(fps))) + " FPS" : std::string();
}

}  // namespace zs
