// An on-screen control held with a finger: pressing it calls `operation` with true on `target`
// (an invokable or message of one of its components; the nearest parent that has it when no
// target is set), lifting the finger calls it with false.
// The survivor's fire, grenade and kick controls are these, so a held button keeps firing.
#pragma once

#include "engine/core/Handle.h"
#include "engine/scene/Component.h"
#include "engine/scene/TypeBuilder.h"
#include "engine/ui/PointerHandlers.h"

#include <string>

namespace zs {

class Object;

class TouchHoldButton : public Component, public PointerDownHandler, public PointerUpHandler {
public:
    static void describe(TypeBuilder<TouchHoldButton>& t);

    void onPointerDown(const PointerEvent& e) override;
    void onPointerUp(const PointerEvent& e) override;
    /// A control switched off while held lets go.
    void onDisable() override;
    /// What a press does (scripts call it by name with true or false).
    void Hold(bool state);

    Handle<Object> target;
    std::string operation;
    bool held() const { return held_; }

private:
    /// Calls the operation; false when nothing took it.
    bool deliver(bool state);
    bool held_ = false;
};

}  // namespace zs
