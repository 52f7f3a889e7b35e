// The blood screen effect of a hurt player: a red overlay whose amount fades by itself toward a
// floor (raise the floor while health is low to keep some red). Put it on the main camera's
// object.
#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/TypeBuilder.h"

#include <algorithm>

namespace zs {

class BloodOverlay : public Component {
public:
    static void describe(TypeBuilder<BloodOverlay>& t);
    /// Fades the amount toward the floor by fadeSpeed per second of game time.
    void update() override;

    /// 0..1, how much red shows now.
    float amount() const { return amount_; }
    void setAmount(float a) { amount_ = Clamp01(a); }
    /// Adds to the amount (a hit), capped at 1.
    void addAmount(float a) { setAmount(amount_ + a); }
    /// The amount never fades below this (0..1); a higher floor raises the amount to it.
    float floor() const { return floor_; }
    void setFloor(float f);
    /// Amount lost per second while above the floor.
    float fadeSpeed() const { return fadeSpeed_; }
    void setFadeSpeed(float s) { fadeSpeed_ = std::max(0.f, s); }

private:
    float amount_ = 0.f;
    float floor_ = 0.f;
    float fadeSpeed_ = 0.5f;
};

}  // namespace zs
