// Base of everything a canvas draws (text, images): a colour, a tint that selectables fade,
// and whether the pointer can hit it. Each graphic appends its own draw commands.
#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/TypeBuilder.h"
#include "engine/ui/UiDrawList.h"

namespace zs {

class RectTransform;

class Graphic : public Component {
public:
    static void describe(TypeBuilder<Graphic>& t);

    Color color{1.f, 1.f, 1.f, 1.f};
    /// Receives pointer hits (and blocks what lies under it). Off for decorations.
    bool raycastTarget = true;

    /// The rect this graphic fills (the object's RectTransform; nullptr when it has none).
    RectTransform* rectTransform() const;
    /// Multiplies `color`; selectables move it toward their state colour over `duration`
    /// seconds of unscaled time (0: at once).
    void crossFadeColor(const Color& target, float duration);
    const Color& tint() const { return tint_; }
    /// color × tint, as drawn.
    Color drawnColor() const { return color * tint_; }

    /// Appends what this graphic draws inside `rect` (screen pixels).
    virtual void appendDraw(UiDrawList& out, const UiRect& rect, float pixelsPerUnit) const = 0;

    /// Advances the tint fade (the UISystem calls this once per frame).
    void advanceTint(float unscaledDt);

private:
    Color tint_{1.f, 1.f, 1.f, 1.f};
    Color tintFrom_{1.f, 1.f, 1.f, 1.f};
    Color tintTarget_{1.f, 1.f, 1.f, 1.f};
    float tintDuration_ = 0.f;
    float tintElapsed_ = 0.f;
};

}  // namespace zs
