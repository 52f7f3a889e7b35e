/*
 * Keeps a running tint that starts a fade in one call and moves on in later per-frame calls, each
 * blending from the stored start colour.
 */
#include "engine/ui/Graphic.h"

#include "engine/scene/Object.h"
#include "engine/ui/RectTransform.h"

#include <algorithm>

namespace zs {

RectTransform* Graphic::rectTransform() const { return getComponent<RectTransform>(); }

void Graphic::crossFadeColor(const Color& target, float duration) {
    // Starting from the current tint lets a fade that interrupts another continue without a jump
    // in colour.
    tintFrom_ = tint_;
    tintTarget_ = target;
    tintDuration_ = std::max(duration, 0.f);
    tintElapsed_ = 0.f;
    if (tintDuration_ <= 0.f) tint_ = target;
}

void Graphic::advanceTint(float unscaledDt) {
    if (tint_ == tintTarget_) return;
    tintElapsed_ += std::max(unscaledDt, 0.f);
    // Capped at 1, so a long frame lands on the target and not past it.
    float t = tintDuration_ > 0.f ? std::min(tintElapsed_ / tintDuration_, 1.f) : 1.f;
    tint_ = tintFrom_ + (tintTarget_ - tintFrom_) * t;
}

void Graphic::describe(TypeBuilder<Graphic>& t) {
    t.field("color", &Graphic::color);
    t.field("raycastTarget", &Graphic::raycastTarget);
}

}  // namespace zs
