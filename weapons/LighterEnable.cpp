/*
 * Copies the peer's night switch to the weapon's light; range and intensity are written only when
 * it is on.
 */
#include "weapons/LighterEnable.h"

#include "engine/render/Light.h"

namespace zs {

void LighterEnable::apply() {
    Light* light = lightSource.get();
    if (!light) return;
    const bool night = shared(engine()).isEnabled;
    light->setEnabled(night);
    if (night) {
        light->setRange(kRange);
        light->setIntensity(kIntensity);
    }
}

}  // namespace zs
