/*
 * Sends pointer clicks and the invokable "Press" through one method, so both meet the same
 * interactable check.
 */
#include "engine/ui/Button.h"

namespace zs {

void Button::press() {
    if (isInteractable()) onClick.invoke();
}

void Button::onPointerClick(const PointerEvent&) { press(); }

void Button::describe(TypeBuilder<Button>& t) {
    t.inherit<Selectable>();
    t.invokable("Press", &Button::press);
}

}  // namespace zs
