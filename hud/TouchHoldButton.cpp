#include "hud/TouchHoldButton.h"

#include "engine/core/Log.h"
#include "engine/core/Value.h"
#include "engine/scene/Object.h"
#include "engine/scene/TypeRegistry.h"
#include "engine/ui/Graphic.h"

namespace zs {

void TouchHoldButton::describe(TypeBuilder<TouchHoldButton>& t) {
    t.field("operation", &TouchHoldButton::operation);
    t.invokable("Hold", &TouchHoldButton::Hold);
}

void TouchHoldButton::onPointerDown(const PointerEvent&) { Hold(true); }
void TouchHoldButton::onPointerUp(const PointerEvent&) { Hold(false); }

void TouchHoldButton::onDisable() {
    if (held_) Hold(false);
}

void TouchHoldButton::Hold(bool state) {
    held_ = state;
    // Pressed controls show it.
    if (auto* g = getComponent<Graphic>()) g->color.a = state ? 0.9f : 0.55f;
    Object* o = target.get();
    if (!o) return;
    if (!TypeRegistry::callOperation(*o, operation, Value(state)))
        logError("TouchHoldButton: ", o->name(), " has no operation ", operation);
}

}  // namespace zs
