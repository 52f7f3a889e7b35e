// Makes the text of its object blink while enabled: every `period` seconds of game time the
// alpha goes to 0.92 when it is below 0.9, otherwise to 0.3 (so a paused game stops it).
#pragma once

#include "engine/core/Handle.h"
#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/TypeBuilder.h"

namespace zs {

class Text;

class BlinkText : public Component {
public:
    static void describe(TypeBuilder<BlinkText>& t);

    /// Remembers the text's colour and starts blinking.
    void onEnable() override;
    /// Stops blinking.
    void onDisable() override;

    /// The text of this object.
    Handle<Text> txt;
    /// Seconds of game time between changes.
    float period = 0.5f;

private:
    Routine blink();
    Color colour_{1.f, 1.f, 1.f, 1.f};
    RoutineId routine_;
};

}  // namespace zs
