// Scripted input files (--script) and input binding files: any bytes give events/bindings or
// warnings, never a crash.
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/input/InputScript.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

// The same bytes go through both parsers, and the parsed events are then played into the input
// that holds the parsed bindings, so the two results also meet each other.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        zs::Log::setQuiet(true);
        return true;
    }();
    (void)quiet;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    zs::InputScript script = zs::InputScript::parse(text, "fuzz");
    zs::Input input;
    input.bindings().parse(text, "fuzz");
    for (const auto& e : script.events()) {
        if (e.kind == zs::InputScriptEvent::Kind::Key) input.setKey(e.name, e.down);
        if (e.kind == zs::InputScriptEvent::Kind::Touch) input.setTouch(e.id, e.phase, e.position);
    }
    // Reading by name evaluates each parsed binding against the state the events above have set;
    // the values are dropped because only a crash counts here.
    for (const auto& b : input.bindings().all()) {
        (void)input.getAxis(b.name);
        (void)input.getButtonDown(b.name);
    }
    input.endFrame();
    return 0;
}
