// A level's air: the hemisphere ambient and the fog of its scene, and the sky behind them, which
// takes the fog's colour so that the far ground melts into it. Set once when the level wakes;
// a town at noon, a hazy village and a dusky lab then read as different places at a glance.
#pragma once

#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/TypeBuilder.h"

namespace zs {

class LevelAtmosphere : public Component {
public:
    /// Fields "fogColor", "fogStart", "fogEnd", "ambientSky", "ambientGround".
    static void describe(TypeBuilder<LevelAtmosphere>& t);
    void awake() override;

    Color fogColor{0.58f, 0.70f, 0.82f, 1.f};
    float fogStart = 25.f;
    float fogEnd = 160.f;
    Color ambientSky{0.42f, 0.48f, 0.58f, 1.f};
    Color ambientGround{0.24f, 0.21f, 0.18f, 1.f};
};

}  // namespace zs
