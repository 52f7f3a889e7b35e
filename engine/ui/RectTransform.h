// A widget's place in its parent rect: anchors, pivot, anchored position and size delta, with
// the transform's local scale (x, y) scaling it about the pivot. The UISystem resolves it every
// frame into a rect in the parent's units and in screen pixels; read them after a layout.
// A turn of the transform about z spins the drawing of its graphics (and of its children's)
// about their pivots; pointer hits keep the unturned rect.
#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/TypeBuilder.h"
#include "engine/ui/RectLayout.h"

namespace zs {

class Canvas;

class RectTransform : public Component {
public:
    static void describe(TypeBuilder<RectTransform>& t);

    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 anchoredPosition{0.f, 0.f};
    Vec2 sizeDelta{100.f, 100.f};
    /// Widgets below are clipped to this rect (drawing and pointer hits); scroll viewports set it.
    bool clipChildren = false;

    /// Anchors to the parent's edges, with `inset` units on every side.
    void stretchToParent(float inset = 0.f);
    /// Sets the size along x (axis 0) or y (axis 1) with the current anchors.
    void setSizeWithCurrentAnchors(int axis, float size);

    /// The rect in the parent's units, from the last layout.
    const UiRect& rect() const { return local_; }
    /// The rect in screen pixels (world canvases: in the canvas's own units).
    const UiRect& screenRect() const { return screen_; }
    /// This rect's units to screen pixels.
    const UiFrame& frame() const { return frame_; }
    /// The root canvas this rect was last laid out under; nullptr before the first layout or
    /// when it is not under a canvas.
    Canvas* canvas() const;
    /// The layout settings as one value.
    RectLayout layout() const;

    /// Screen point to this rect's units (for sliders and scroll views).
    Vec2 screenToLocal(Vec2 screen) const { return frame_.inverse(screen); }

private:
    friend class UISystem;
    UiRect local_;
    UiRect screen_;
    UiFrame frame_;
    Handle<Canvas> canvas_;
};

}  // namespace zs
