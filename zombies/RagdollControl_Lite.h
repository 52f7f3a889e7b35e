// Sits on the zombie's moving body root: keeps the body rigidbodies kinematic while the zombie
// lives, switches them to free physics in the physics step after the death, lets the body settle,
// sinks it and removes the zombie from the room, which frees a place for the spawners.
#pragma once

#include "engine/core/Handle.h"
#include "engine/core/Routine.h"
#include "engine/scene/Component.h"
#include "engine/scene/TypeBuilder.h"

#include <vector>

namespace zs {

class Animator;
class NavAgent;
class Object;
class RigidBody;

class RagdollControl_Lite : public Component {
public:
    static void describe(TypeBuilder<RagdollControl_Lite>& t);
    void start() override;
    void fixedUpdate() override;

    void SwitchToRagdoll(bool state, bool kicked);

    // ---- template fields -------------------------------------------------------------------
    /// Its first three renderers stand for the body when testing whether it is on screen.
    Handle<Object> ragdollRendererHips;

    // ---- state -------------------------------------------------------------------------------
    /// Set by ZombieManager::SetDead: switch at the next physics step.
    bool shotInHead = false;
    Handle<Animator> animController;
    std::vector<Handle<RigidBody>> rgs;
    Handle<NavAgent> nm;
    bool dead = false;

private:
    /// Settle 13 s, make the bodies kinematic, sink one unit, then remove the zombie.
    Routine removeAfterSettling();
    /// Remove the zombie once its body is off screen.
    Routine removeWhenUnseen();
    /// One body per physics step; with `freezeSleeping` each sleeping one turns kinematic.
    Routine passOverBodies(bool freezeSleeping);
    bool bodyOnScreen() const;
    void removeZombie();
};

}  // namespace zs
