// The root of a UI tree: widgets below it are laid out in its units and drawn by the scene's
// UISystem. A screen canvas covers the screen, scaled from a reference resolution so the same
// layout fits a desktop window and a phone held either way; a world canvas is a flat panel
// placed by its transform (bars above characters), its units scaled by the transform.
#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/TypeBuilder.h"
#include "engine/ui/CanvasScaling.h"

namespace zs {

enum class RenderMode { ScreenSpaceOverlay, WorldSpace };

class Canvas : public Component {
public:
    static void describe(TypeBuilder<Canvas>& t);

    /// Adds a RectTransform when the object has none and makes sure the UISystem runs; while
    /// enabled the canvas is known to it.
    void awake() override;
    void onEnable() override;
    void onDisable() override;

    RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
    /// Screen canvases draw in increasing order (later over earlier); ties keep creation order.
    int sortingOrder = 0;
    /// Pixels per unit on screen (screen canvases only).
    CanvasScaling scaling;

    /// The factor used in the last layout (pixels per canvas unit).
    float scaleFactor() const { return scaleFactor_; }

private:
    friend class UISystem;
    float scaleFactor_ = 1.f;
};

}  // namespace zs
