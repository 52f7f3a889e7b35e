// Plays an InputScript into an engine: each frame's beginFrame applies the events that are due
// (see InputScript.h for the format). "call" finds the object by name or path in any loaded
// scene and runs the operation through TypeRegistry::callOperation.
#pragma once

#include "engine/input/InputScript.h"
#include "engine/scene/EngineSystem.h"

#include <cstddef>

namespace zs {

class ScriptedInput : public EngineSystem {
public:
    ScriptedInput(Engine& engine, InputScript script);

    void beginFrame() override;
    /// Before other systems, so the frame sees its input.
    int order() const override { return -100; }
    /// Every event applied.
    bool finished() const { return next_ >= script_.events().size(); }

private:
    void apply(const InputScriptEvent& e);

    InputScript script_;
    size_t next_ = 0;
};

}  // namespace zs
