// The hands during the body's IK pass: the left hand eases onto the weapon's grip.
#include "player/PlayerMovement.h"

#include "engine/anim/Animator.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Object.h"
#include "engine/scene/Transform.h"

namespace zs {

// Sets the hand goals for the animator's IK pass, on layer 0 only. Outside fps the left hand alone
// eases onto the weapon's grip through blendIK; in fps both hands get fixed weights, and only
// while aiming.
void PlayerMovement::handIK(int layer) {
    Animator* a = anim.get();
    if (!a) return;
    if (camType != CamType::fps) {
        Object* grip = LHandIK_Weapon.get();
        // Checked before the layer test, so a call for any layer resets the blend and the hand
        // later eases in from zero.
        if (a->isName(3, "Rifle_Reload_2") || !grip || isBusy) {
            blendIK = 0.f;
            return;
        }
        if (layer != 0) return;
        // At 0.02 s a frame the weight goes 0, 0.1, 0.19, nearing 1 without a jump.
        blendIK = Lerp(blendIK, 1.f, Clamp01(time().deltaTime() * 5.f));
        a->setIKPositionWeight(AvatarIKGoal::LeftHand, blendIK);
        a->setIKRotationWeight(AvatarIKGoal::LeftHand, blendIK);
        a->setIKPosition(AvatarIKGoal::LeftHand, grip->transform().position());
        a->setIKRotation(AvatarIKGoal::LeftHand, grip->transform().rotation());
        return;
    }
    // aimingZoom sets the gain to 1 when not aiming and 0.2 when aiming.
    if (layer != 0 || aimingWalkGain >= 1.f) return;
    a->setIKPositionWeight(AvatarIKGoal::LeftHand, 0.9f);
    a->setIKPositionWeight(AvatarIKGoal::RightHand, 0.3f);
    a->setIKRotationWeight(AvatarIKGoal::LeftHand, 0.9f);
    a->setIKRotationWeight(AvatarIKGoal::RightHand, 0.8f);
    if (Object* l = LHandIK.get()) {
        a->setIKPosition(AvatarIKGoal::LeftHand, l->transform().position());
        a->setIKRotation(AvatarIKGoal::LeftHand, l->transform().rotation());
    }
    if (Object* r = RHandIK.get()) {
        a->setIKPosition(AvatarIKGoal::RightHand, r->transform().position());
        a->setIKRotation(AvatarIKGoal::RightHand, r->transform().rotation());
    }
}

}  // namespace zs
