#include "content/SurvivorAimPose.h"

#include "engine/anim/Animator.h"
#include "engine/core/Time.h"
#include "engine/scene/Object.h"
#include "engine/scene/Transform.h"

namespace zs {

namespace {

struct Share {
    const char* bone;
    float yaw;
    float pitch;
};
// Most of the turn in the chest, the rest split between the waist and the head.
constexpr Share kShares[] = {{"lowTorso", 0.3f, 0.2f}, {"upTorso", 0.45f, 0.5f}, {"head", 0.25f, 0.3f}};

}  // namespace

void SurvivorAimPose::describe(TypeBuilder<SurvivorAimPose>& t) {
    t.field("maxYaw", &SurvivorAimPose::maxYaw);
    t.field("maxPitch", &SurvivorAimPose::maxPitch);
}

void SurvivorAimPose::onAnimatorIK(int layer) {
    if (layer != 0) return;
    Animator* anim = getComponent<Animator>();
    if (!anim || anim->layerCount() < 2) return;
    const Vec3 up = transform().up();
    // The sprint travels along "InputAngle": the hips (and the whole body under them) face
    // that way, fading in and out with the state so the turn never snaps.
    const bool sprinting = anim->isName(0, "SprintLoop");
    sprintBlend_ = MoveTowards(sprintBlend_, sprinting ? 1.f : 0.f, time().deltaTime() * 6.f);
    if (sprintBlend_ > 0.f) {
        if (Transform* hips = anim->getBoneTransform("hips")) {
            const float turn = DeltaAngle(0.f, anim->getFloat("InputAngle")) * sprintBlend_;
            hips->setRotation(Normalized(AngleAxis(turn, up) * hips->rotation()));
        }
    }
    const float weight = anim->getLayerWeight(1) * (1.f - sprintBlend_);
    if (weight <= 0.f) return;
    const float yaw = Clamp(anim->getFloat("HorAimAngle"), -maxYaw, maxYaw) * weight;
    // Positive pitch about the right axis leans forward: looking up leans back.
    const float pitch = -Clamp(anim->getFloat("VerAimAngle"), -maxPitch, maxPitch) * weight;
    const Vec3 right = transform().right();
    float yawSoFar = 0.f;
    for (const Share& s : kShares) {
        Transform* bone = anim->getBoneTransform(s.bone);
        if (!bone) continue;
        yawSoFar += yaw * s.yaw;
        // Pitch about the right axis as the twist so far has turned it.
        const Vec3 turnedRight = AngleAxis(yawSoFar, up) * right;
        const Quat delta = AngleAxis(yaw * s.yaw, up) * AngleAxis(pitch * s.pitch, turnedRight);
        bone->setRotation(Normalized(delta * bone->rotation()));
    }
}

}  // namespace zs
