/*
 * Derives a state from an interactable flag and two pointer counters, and tints the target graphic
 * to match. Pointer events only change the counters; the next update compares state and colour
 * with what was last shown and starts a fade if either differs. Enabling and setInteractable
 * recolour at once.
 */
#include "engine/ui/Selectable.h"

#include "engine/core/Time.h"
#include "engine/scene/Object.h"
#include "engine/ui/Graphic.h"

namespace zs {

void Selectable::awake() {
    if (targetGraphic.isNull()) targetGraphic = Handle<Graphic>(getComponent<Graphic>());
}

void Selectable::onEnable() { applyState(true); }

void Selectable::onDisable() {
    // Clears both counts so that pointers seen before disabling don't leave the widget highlighted
    // or pressed when it is enabled again.
    inside_ = 0;
    down_ = 0;
}

void Selectable::update() { applyState(false); }

void Selectable::setInteractable(bool interactable) {
    if (interactable_ == interactable) return;
    interactable_ = interactable;
    if (!interactable_) down_ = 0;
    applyState(true);
}

bool Selectable::isInteractable() const { return interactable_ && isActiveAndEnabled(); }

SelectionState Selectable::currentState() const {
    if (!interactable_) return SelectionState::Disabled;
    // Needs both counts: a held pointer that slides off gives Normal, and sliding back gives
    // Pressed again.
    if (down_ > 0 && inside_ > 0) return SelectionState::Pressed;
    if (inside_ > 0) return SelectionState::Highlighted;
    return SelectionState::Normal;
}

void Selectable::applyState(bool instant) {
    SelectionState state = currentState();
    // The graphic may have been added after this component.
    if (targetGraphic.isNull()) targetGraphic = Handle<Graphic>(getComponent<Graphic>());
    Color c = colors.normalColor;
    switch (state) {
    case SelectionState::Highlighted: c = colors.highlightedColor; break;
    case SelectionState::Pressed: c = colors.pressedColor; break;
    case SelectionState::Disabled: c = colors.disabledColor; break;
    case SelectionState::Normal: break;
    }
    c *= colors.colorMultiplier;
    Graphic* g = targetGraphic.get();
    // Returning before anything is recorded when there is no graphic means a later one still gets
    // its colour. Skipping unchanged colours keeps update from restarting the fade every frame.
    if (!g || (!instant && state == shown_ && c == shownColor_)) return;
    // A new colour for the same state (a menu marking a won level) shows at once.
    bool sameState = state == shown_;
    shown_ = state;
    shownColor_ = c;
    g->crossFadeColor(c, instant || sameState ? 0.f : colors.fadeDuration);
}

void Selectable::onPointerEnter(const PointerEvent&) { ++inside_; }

void Selectable::onPointerExit(const PointerEvent&) {
    // The guard absorbs an exit that arrives after onDisable has zeroed the count.
    if (inside_ > 0) --inside_;
}

void Selectable::onPointerDown(const PointerEvent&) {
    if (isInteractable()) ++down_;
}

void Selectable::onPointerUp(const PointerEvent&) {
    // A press ignored while not interactable was never counted, so its release must not go below
    // zero.
    if (down_ > 0) --down_;
}

void Selectable::describe(TypeBuilder<Selectable>& t) {
    t.field("interactable", &Selectable::interactable_);
}

}  // namespace zs
