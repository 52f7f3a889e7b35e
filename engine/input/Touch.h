// One finger on the screen, as the game reads it.
#pragma once

#include "engine/core/Math.h"

#include <cstdint>

namespace zs {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    /// Stable for the finger's whole contact.
    int fingerId = 0;
    /// Pixels from the bottom-left corner of the screen, y up.
    Vec2 position;
    /// Movement since the previous frame, in pixels.
    Vec2 deltaPosition;
    TouchPhase phase = TouchPhase::Began;
};

/// "began", "moved", "stationary", "ended", "canceled" (also "cancelled"); false if none.
bool parseTouchPhase(const char* text, TouchPhase& out);

}  // namespace zs
