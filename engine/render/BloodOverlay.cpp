/*
 * Drains the amount toward the floor each update, and lifts it at once when the floor rises above
 * it.
 */
#include "engine/render/BloodOverlay.h"

#include "engine/core/Time.h"

namespace zs {

void BloodOverlay::update() {
    // max stops a long frame overshooting: 0.5 - 0.5 * 0.5 s gives 0.25, held at a floor of 0.3.
    if (amount_ > floor_) amount_ = std::max(floor_, amount_ - fadeSpeed_ * time().deltaTime());
}

void BloodOverlay::setFloor(float f) {
    floor_ = Clamp01(f);
    amount_ = std::max(amount_, floor_);
}

void BloodOverlay::describe(TypeBuilder<BloodOverlay>& t) {
    t.field("amount", &BloodOverlay::amount_);
    t.field("floor", &BloodOverlay::floor_);
    t.field("fadeSpeed", &BloodOverlay::fadeSpeed_);
}

}  // namespace zs
