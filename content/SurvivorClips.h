// The survivor's procedural clips on the humanoid rig: rifle idle, directional walks and runs
// carrying root motion, the sprint, the falling loop, grenade throw, hit reactions, the melee
// kick and death for the full body; the rifle hold, its hit flinch and the weapon switch for the
// upper body; the additive recoil and reload.
#pragma once

#include "engine/anim/AnimationClip.h"

#include <memory>
#include <string>

namespace zs {

class SurvivorClips {
public:
    /// Ground speeds in units per second.
    static constexpr float kWalkSpeed = 1.4f;
    static constexpr float kRunSpeed = 4.f;
    static constexpr float kSprintSpeed = 6.5f;
    /// Degrees per second of the turn on the spot.
    static constexpr float kTurnSpeed = 180.f;

    using ClipPtr = std::shared_ptr<const AnimationClip>;

    static ClipPtr idle();
    /// A looping stride toward (dirX, dirZ) in the body's axes (x right, z forward), at `speed`
    /// units per second; run strides are longer, quicker and bend the knees more.
    static ClipPtr locomotion(const std::string& name, float dirX, float dirZ, bool run);
    static ClipPtr sprint();
    /// Stepping on the spot while the root turns right (`right`) or left at kTurnSpeed.
    static ClipPtr turnInPlace(bool right);
    static ClipPtr fallingLoop();
    /// Wind-up and throw with the right arm; released about half a second in.
    static ClipPtr grenadeThrow();
    /// Flinch `variant` 0..3: from the front, the left, the right, a stagger.
    static ClipPtr hit(int variant);
    /// Front kick with the right leg; the rifle stays up on the upper-body layer.
    static ClipPtr meleeKick();
    /// Falls backward and lies on the ground (holds its last pose).
    static ClipPtr death();

    /// Upper body: the rifle shouldered, barrel along the body's forward.
    static ClipPtr rifleHold();
    /// Upper body: the torso jerks back while the hold is kept.
    static ClipPtr upperHit();
    /// Upper body: the weapon lowered and brought up again.
    static ClipPtr weaponSwitch();
    /// Additive: one recoil kick per loop.
    static ClipPtr recoil();
    /// Additive: the rifle tipped and the left hand down to the magazine and back.
    static ClipPtr reload();
};

}  // namespace zs
