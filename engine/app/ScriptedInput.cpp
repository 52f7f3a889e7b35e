/*
 * Replays a script by keeping one index into its event list. At the start of a frame it applies
 * events from that index on until it meets one that is not due, so each event is applied once and
 * in list order. Failed calls are logged and the script goes on.
 */
#include "engine/app/ScriptedInput.h"

#include "engine/core/Log.h"
#include "engine/scene/Engine.h"

namespace zs {

ScriptedInput::ScriptedInput(Engine& engine, InputScript script)
    : EngineSystem(engine), script_(std::move(script)) {}

void ScriptedInput::beginFrame() {
    const Time& time = engine().time();
    const auto& events = script_.events();
    while (next_ < events.size()) {
        const InputScriptEvent& e = events[next_];
        // A frame number of 0 or more selects the frame counter; a negative one means the event is
        // timed in unscaled seconds.
        const bool due = e.frame >= 0 ? time.frameCount() >= e.frame
                                      : time.realtimeSinceStartup() + 1e-9 >= e.time;
        // An event that is not due also holds back those behind it, even if their own moment has
        // come.
        if (!due) break;
        ++next_;
        apply(e);
    }
}

void ScriptedInput::apply(const InputScriptEvent& e) {
    Input& input = engine().input();
    using K = InputScriptEvent::Kind;
    switch (e.kind) {
        case K::Key: input.setKey(e.name, e.down); break;
        case K::Axis: input.setAxis(e.name, e.value); break;
        case K::AxisClear: input.clearAxis(e.name); break;
        case K::Button: input.setButton(e.name, e.down); break;
        case K::MouseButton: input.setMouseButton(e.id, e.down); break;
        case K::MouseMove: {
            // The delta must come first, while the old position is still stored: moving from (10,
            // 10) to (15, 8) adds (5, -2).
            input.addMouseDelta(e.position - input.mousePosition());
            input.setMousePosition(e.position);
            break;
        }
        case K::Wheel: input.addScroll(Vec2(0.f, e.value)); break;
        case K::Touch: input.setTouch(e.id, e.phase, e.position); break;
        case K::Call: {
            Object* target = engine().find(e.name);
            if (!target) {
                logError("Script line ", e.line, ": no active object \"", e.name, "\" for ", e.operation);
                break;
            }
            if (!TypeRegistry::callOperation(*target, e.operation, e.argument))
                logError("Script line ", e.line, ": \"", e.name, "\": operation ", e.operation, " did not run");
            break;
        }
        case K::Quit: engine().requestQuit(); break;
    }
}

}  // namespace zs
