/*
 * Holds an on/off state and keeps a check graphic and an optional group in step with it. Clicks
 * and setters go through set(), which updates the graphic, stores the state, lets the group turn
 * other members off and then tells listeners.
 */
#include "engine/ui/Toggle.h"

#include "engine/scene/Object.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/ToggleGroup.h"

namespace zs {

void Toggle::onEnable() {
    Selectable::onEnable();
    if (ToggleGroup* g = group_.get()) g->registerToggle(*this);
    if (Graphic* g = graphic.get()) g->setEnabled(isOn_);
}

void Toggle::onDestroy() {
    if (ToggleGroup* g = group_.get()) g->unregisterToggle(*this);
}

void Toggle::setIsOn(bool on) { set(on, true); }
void Toggle::setIsOnWithoutNotify(bool on) { set(on, false); }

void Toggle::set(bool on, bool notify) {
    // Done before the early return, so setting the same state again still corrects the graphic.
    if (Graphic* g = graphic.get()) g->setEnabled(on);
    if (on == isOn_) return;
    isOn_ = on;
    if (on) {
        // isOn_ is already true here, and the others go off before this toggle's own listeners
        // run.
        if (ToggleGroup* g = group_.get()) g->notifyOn(*this);
    }
    if (notify) onValueChanged.invoke(on);
}

void Toggle::setGroup(ToggleGroup* group) {
    if (ToggleGroup* old = group_.get()) old->unregisterToggle(*this);
    group_ = Handle<ToggleGroup>(group);
    if (group) {
        group->registerToggle(*this);
        // A toggle that joins while on wins over the member that was on.
        if (isOn_) group->notifyOn(*this);
    }
}

ToggleGroup* Toggle::group() const { return group_.get(); }

void Toggle::onPointerClick(const PointerEvent&) {
    if (!isInteractable()) return;
    ToggleGroup* g = group_.get();
    if (isOn_ && g && !g->allowSwitchOff) return;  // the group's last one stays on
    setIsOn(!isOn_);
}

void Toggle::describe(TypeBuilder<Toggle>& t) {
    t.inherit<Selectable>();
    t.field("isOn", &Toggle::isOn_);
    t.invokable("SetIsOn", &Toggle::setIsOn);
}

}  // namespace zs
