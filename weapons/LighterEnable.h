// The lighter effect's per-peer switch: in night levels the flamethrower's flame lights up its
// surroundings. The level sets it when it prepares the scene; the component on the weapon's light
// reads it each time the weapon comes into hand.
#pragma once

#include "engine/core/Handle.h"
#include "engine/scene/Component.h"
#include "engine/scene/Engine.h"
#include "engine/scene/TypeBuilder.h"

namespace zs {

class Light;

class LighterEnable : public Component {
public:
    /// One block per peer.
    struct Shared {
        /// The current level is a night level.
        bool isEnabled = false;
    };
    static Shared& shared(Engine& e) { return e.shared<Shared>(); }

    /// Reach and strength of the lit flame.
    static constexpr float kRange = 100.f;
    static constexpr float kIntensity = 0.8f;

    static void describe(TypeBuilder<LighterEnable>&) {}
    void start() override { apply(); }
    void onEnable() override { apply(); }

    Handle<Light> lightSource;

private:
    void apply();
};

}  // namespace zs
