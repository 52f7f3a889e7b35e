// Timed input for headless runs (--script FILE): one event a line, applied when its time comes.
//
//   # comment
//   0.5   key down w              # seconds since start (unscaled), then the event
//   f120  key up w                # or a frame number
//   1.0   axis Horizontal -1      # override a named axis (clear with "axis NAME none")
//   1.2   button Fire1 down       # press / release a named button
//   1.3   mouse down 0            # mouse button 0..2 down / up
//   1.4   mouse move 640 360      # cursor to pixels from the bottom-left
//   1.5   wheel 1                 # wheel notches (y)
//   2.0   touch 3 began 100 200   # finger id, phase, x, y in pixels from the bottom-left
//   3.0   call "Weapon Button" OnWeaponSelect 2
//                                 # the operation (invokable or message) on the object found
//                                 # by name or path; argument: int, float, true/false, a
//                                 # "quoted string" or a bare word (string); none allowed
//   9.0   quit                    # end the run
// Names with spaces (keys, axes, objects) are written as they are ("key down left shift")
// or quoted. Lines are applied in file order once due; bad lines are warnings and skipped.
#pragma once

#include "engine/core/Value.h"
#include "engine/input/Touch.h"

#include <string>
#include <string_view>
#include <vector>

namespace zs {

struct InputScriptEvent {
    enum class Kind { Key, Axis, AxisClear, Button, MouseButton, MouseMove, Wheel, Touch, Call, Quit };
    /// Due at this unscaled time (seconds), or at frame `frame` when frame >= 0.
    double time = 0.0;
    int64_t frame = -1;
    Kind kind = Kind::Key;
    /// Key name, axis or button name, object name (Call).
    std::string name;
    /// Operation of a Call.
    std::string operation;
    bool down = false;
    float value = 0.f;
    int id = 0;  ///< mouse button or finger id
    TouchPhase phase = TouchPhase::Began;
    Vec2 position;
    Value argument;
    int line = 0;
};

class InputScript {
public:
    /// Parses script text; bad lines are warnings naming `origin` and the line, and skipped.
    static InputScript parse(std::string_view text, const std::string& origin = "script");
    /// Reads a script file; false (and an error line) when it cannot be read.
    static bool read(const std::string& path, InputScript& out);

    const std::vector<InputScriptEvent>& events() const { return events_; }

private:
    std::vector<InputScriptEvent> events_;
};

}  // namespace zs
