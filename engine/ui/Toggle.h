// An on/off widget: a click flips isOn (unless its group forbids switching the last one off),
// shows or hides its checkmark graphic and tells onValueChanged listeners.
#pragma once

#include "engine/ui/Selectable.h"
#include "engine/ui/UiEvent.h"

namespace zs {

class Graphic;
class ToggleGroup;

class Toggle : public Selectable, public PointerClickHandler {
public:
    static void describe(TypeBuilder<Toggle>& t);

    void onEnable() override;
    void onDestroy() override;

    /// Shown while on (its object is activated and deactivated).
    Handle<Graphic> graphic;
    UiEvent<bool> onValueChanged;

    bool isOn() const { return isOn_; }
    /// Sets the state; listeners hear a change (setIsOnWithoutNotify stays quiet).
    void setIsOn(bool on);
    void setIsOnWithoutNotify(bool on);
    /// Joins `group` (nullptr leaves it); a group keeps at most one member on.
    void setGroup(ToggleGroup* group);
    ToggleGroup* group() const;

    void onPointerClick(const PointerEvent& e) override;

private:
    void set(bool on, bool notify);
    bool isOn_ = false;
    Handle<ToggleGroup> group_;
};

}  // namespace zs
