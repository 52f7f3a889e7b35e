#include "content/TouchControlsView.h"

#include "engine/input/Input.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Object.h"
#include "engine/scene/Transform.h"

namespace zs {

void TouchControlsView::start() { apply(engine().input().touchSupported()); }

// Touch may be switched on while running (a touch screen found late), so it is watched.
void TouchControlsView::update() { apply(engine().input().touchSupported()); }

void TouchControlsView::apply(bool shown) {
    if (shown_ == int(shown)) return;
    shown_ = int(shown);
    for (Transform* child : transform().children()) child->object().setActive(shown);
}

}  // namespace zs
