// Base of the widgets a pointer operates (button, toggle, slider): an interactable flag and
// the colour its target graphic takes when normal, highlighted (pointer over it), pressed or
// disabled. A non-interactable selectable ignores presses and clicks but still blocks them.
#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/TypeBuilder.h"
#include "engine/ui/PointerHandlers.h"

namespace zs {

class Graphic;

struct ColorBlock {
    Color normalColor{1.f, 1.f, 1.f, 1.f};
    Color highlightedColor{0.96f, 0.96f, 0.96f, 1.f};
    Color pressedColor{0.78f, 0.78f, 0.78f, 1.f};
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
    float colorMultiplier = 1.f;
    /// Seconds of unscaled time to fade between state colours.
    float fadeDuration = 0.1f;
};

enum class SelectionState { Normal, Highlighted, Pressed, Disabled };

class Selectable : public Component,
                   public PointerEnterHandler,
                   public PointerExitHandler,
                   public PointerDownHandler,
                   public PointerUpHandler {
public:
    static void describe(TypeBuilder<Selectable>& t);

    /// Takes the object's own graphic as target when none was set.
    void awake() override;
    void onEnable() override;
    void onDisable() override;
    /// Keeps the target's tint on the state colour (also after `colors` changed).
    void update() override;

    ColorBlock colors;
    /// The graphic tinted by state; by default the first graphic on this object.
    Handle<Graphic> targetGraphic;

    bool interactable() const { return interactable_; }
    /// Changing it recolours at once (no fade) so a screen opened with locked buttons shows them locked.
    void setInteractable(bool interactable);
    /// Interactable and active and enabled.
    bool isInteractable() const;
    SelectionState currentState() const;

    void onPointerEnter(const PointerEvent& e) override;
    void onPointerExit(const PointerEvent& e) override;
    void onPointerDown(const PointerEvent& e) override;
    void onPointerUp(const PointerEvent& e) override;

protected:
    bool pointerInside() const { return inside_ > 0; }
    bool pointerDown() const { return down_ > 0; }

private:
    void applyState(bool instant);
    bool interactable_ = true;
    int inside_ = 0;  // pointers over it (mouse and fingers)
    int down_ = 0;    // pointers pressing it
    SelectionState shown_ = SelectionState::Normal;
    Color shownColor_{-1.f, -1.f, -1.f, -1.f};
};

}  // namespace zs
