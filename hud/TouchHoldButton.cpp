/*
 * Turns pointer presses and releases into calls of a named operation with true or false. Both
 * pointer handlers and scripts go through Hold, which logs when nothing takes the call; disabling
 * uses deliver directly and stays silent.
 */
#include "hud/TouchHoldButton.h"

#include "engine/core/Log.h"
#include "engine/core/Value.h"
#include "engine/scene/Object.h"
#include "engine/scene/Transform.h"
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
    // Let go quietly: while the survivor is torn down its input may be gone already.
    if (held_) deliver(false);
}

void TouchHoldButton::Hold(bool state) {
    if (!deliver(state)) logError("TouchHoldButton: nothing above ", object().name(), " has the operation ", operation);
}

bool TouchHoldButton::deliver(bool state) {
    // Set before the call and whatever its result, so onDisable still sends the release after an
    // untaken press.
    held_ = state;
    // Pressed controls show it.
    if (auto* g = getComponent<Graphic>()) g->color.a = state ? 0.9f : 0.55f;
    // A live target is the only one asked: if it lacks the operation, the parents are not tried.
    if (Object* o = target.get()) return TypeRegistry::callOperation(*o, operation, Value(state));
    for (Transform* t = transform().parent(); t; t = t->parent())
        if (TypeRegistry::callOperation(t->object(), operation, Value(state))) return true;
    return false;
}

}  // namespace zs
