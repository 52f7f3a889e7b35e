/*
 * Tracks toggles by handle and turns the others off when one reports that it went on. Toggles
 * join, leave and report through the private methods; entries whose handle gives null are skipped.
 */
#include "engine/ui/ToggleGroup.h"

#include "engine/ui/Toggle.h"

#include <algorithm>

namespace zs {

std::vector<Toggle*> ToggleGroup::activeToggles() const {
    std::vector<Toggle*> out;
    for (const auto& h : toggles_) {
        if (Toggle* t = h.get(); t && t->isOn()) out.push_back(t);
    }
    return out;
}

void ToggleGroup::setAllTogglesOff() {
    for (const auto& h : toggles_) {
        if (Toggle* t = h.get()) t->setIsOn(false);
    }
}

void ToggleGroup::registerToggle(Toggle& t) {
    Handle<Toggle> h(&t);
    // Both onEnable() and setGroup() register, so duplicates are dropped.
    if (std::find(toggles_.begin(), toggles_.end(), h) == toggles_.end()) toggles_.push_back(h);
}

void ToggleGroup::unregisterToggle(Toggle& t) {
    Handle<Toggle> h(&t);
    toggles_.erase(std::remove(toggles_.begin(), toggles_.end(), h), toggles_.end());
}

void ToggleGroup::notifyOn(Toggle& on) {
    // Copy: turning others off runs their listeners, which may change the group.
    auto members = toggles_;
    for (const auto& h : members) {
        // Turning a toggle off does not call notifyOn() again, so this cannot recurse through the
        // group.
        if (Toggle* t = h.get(); t && t != &on && t->isOn()) t->setIsOn(false);
    }
}

void ToggleGroup::describe(TypeBuilder<ToggleGroup>& t) { t.field("allowSwitchOff", &ToggleGroup::allowSwitchOff); }

}  // namespace zs
