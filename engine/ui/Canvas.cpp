/*
 * Ties a canvas to its scene's UISystem: awake prepares the rectangle and requests the system,
 * then enabling and disabling add and remove the canvas.
 */
#include "engine/ui/Canvas.h"

#include "engine/scene/Object.h"
#include "engine/scene/Scene.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UISystem.h"

namespace zs {

void Canvas::awake() {
    if (!getComponent<RectTransform>()) object().addComponent<RectTransform>();
    scene().system<UISystem>();
}

void Canvas::onEnable() { scene().system<UISystem>().add(*this); }

void Canvas::onDisable() {
    // Checked for null, as the scene may have no UISystem at this point.
    if (UISystem* ui = scene().findSystem<UISystem>()) ui->remove(*this);
}

void Canvas::describe(TypeBuilder<Canvas>& t) {
    t.field("renderMode", &Canvas::renderMode);
    t.field("sortingOrder", &Canvas::sortingOrder);
}

}  // namespace zs
