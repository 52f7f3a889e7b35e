// One input or window event in the engine's terms, translated from the OS by the window:
// positions in pixels from the bottom-left corner, y growing upward, keys by lower-case name.
#pragma once

#include "engine/core/Math.h"

#include <cstdint>
#include <string>

namespace zs {

struct InputEvent {
    enum class Type {
        Quit,          ///< the window was closed
        KeyDown,       ///< `key`; `repeat` for the OS's auto-repeat
        KeyUp,         ///< `key`
        MouseDown,     ///< `button` (0 left, 1 right, 2 middle), `position`
        MouseUp,       ///< `button`, `position`
        MouseMotion,   ///< `position`, `delta`
        MouseWheel,    ///< `delta` (y > 0: away from the user)
        FingerDown,    ///< `fingerId`, `position`
        FingerMotion,  ///< `fingerId`, `position`, `delta`
        FingerUp,      ///< `fingerId`, `position`
        Resized,       ///< `width`, `height`: the drawable size in pixels
        FocusLost,
        FocusGained,
    };
    Type type = Type::Quit;
    /// Lower-case key name: "a", "1", "space", "return", "escape", "left shift", "up", "f1".
    std::string key;
    bool repeat = false;
    int button = 0;
    Vec2 position;
    Vec2 delta;
    int64_t fingerId = 0;
    int width = 0;
    int height = 0;
};

}  // namespace zs
