// The airstrike's cluster bomb: at start it shows its ignition effect, gives every bomblet among
// its children a random contact delay of up to a second, and one physics step later blows the
// bomblets (and every other body among its children) apart; they explode where they land.
#pragma once

#include "engine/core/Handle.h"
#include "engine/core/Routine.h"
#include "engine/scene/Component.h"
#include "engine/scene/TypeBuilder.h"

#include <string>
#include <vector>

namespace zs {

class GrenadeExplosion;
class RigidBody;

class CasseteBomb : public Component {
public:
    /// Seconds the ignition effect stays.
    static constexpr float kIgnitionSeconds = 4.f;
    /// Strength of the impulse that scatters the bomblets.
    static constexpr float kScatterImpulse = 40.f;

    /// Field "IgnitionAnim".
    static void describe(TypeBuilder<CasseteBomb>& t);
    void start() override;

    /// Ignition effect template (empty: none).
    std::string IgnitionAnim;
    /// The bomblets and the bodies among the children (collected at start).
    std::vector<Handle<GrenadeExplosion>> grenades;
    std::vector<Handle<RigidBody>> rigids;

private:
    Routine ignitionRoutine();
};

}  // namespace zs
