// A clickable widget: calls its onClick listeners when pressed and released over it while
// interactable. Listeners can be added and removed at any time (also during a click).
#pragma once

#include "engine/ui/Selectable.h"
#include "engine/ui/UiEvent.h"

namespace zs {

class Button : public Selectable, public PointerClickHandler {
public:
    static void describe(TypeBuilder<Button>& t);

    UiEvent<> onClick;

    /// What a click does: onClick, when interactable. Also the operation on-screen controls and
    /// scripted input call by name ("Press").
    void press();
    void onPointerClick(const PointerEvent& e) override;
};

}  // namespace zs
