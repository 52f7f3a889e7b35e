// The local player's camera rig: behind-the-shoulder with wall correction, the side camera with
// its free pointer, the melee mount, and the aiming zoom.
#include "player/PlayerMovement.h"

#include "engine/core/Log.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "engine/render/Vignette.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Object.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"
#include "player/ZPlayerInput.h"

namespace zs {

// Drives the main camera behind the shoulder, from the side or on the melee mount, and eases the
// aiming zoom. ThirdPersonCamera takes the camera holder's world position as the wanted spot, and
// aimingZoom shifts that holder's local position, so the zoom offset reaches the view through the
// holder. The third-person and side paths leave their aim direction in lookFwd and its level form
// lookFwdXZ. SwitchCamera only changes camType: side becomes tps, and any other mode becomes side.
void PlayerMovement::SwitchCamera() {
    ZPlayerInput* in = zInput.get();
    if (in && in->isAI) return;
    logInfo("Cam type: ", camTypeName(camType));
    camType = camType == CamType::side ? CamType::tps : CamType::side;
    logInfo("Cam type: ", camTypeName(camType));
}

void PlayerMovement::ThirdPersonCamera(bool bot) {
    Object* holder = cameraHolder.get();
    Object* pivot = gimbalPivot.get();
    if (!holder || !pivot) return;
    Transform& h = holder->transform();
    const Vec3 holderPos = h.position();
    updateAimTarget(holderPos, h.forward());

    const Vec3 pivotPos = pivot->transform().position();
    // Without an aim target both look directions keep their last values.
    if (Object* target = aimTarget.get()) {
        lookFwd = Normalized(target->transform().position() - pivotPos);
        lookFwdXZ = Normalized(Vec3(lookFwd.x, 0.f, lookFwd.z));
    }

    // Wall correction: slide in front of what blocks the view at once, come back slowly.
    Physics physics(scene());
    if (auto hit = physics.linecast(pivotPos, holderPos, lmAnticlip)) {
        anticlipHit = *hit;
        camHolderAnticlipped = LerpUnclamped(camHolderAnticlipped, hit->point + 0.5f * hit->normal, 0.1f);
        lerper = LerpUnclamped(lerper, 0.01f, 0.1f);
    } else {
        // The blend factor itself recovers, so the return starts slowly and speeds up: from 0.01
        // it goes to 0.0595, then about 0.107 on the next clear call.
        lerper = LerpUnclamped(lerper, 1.f, 0.05f);
        camHolderAnticlipped = Lerp(camHolderAnticlipped, holderPos, Clamp01(lerper));
    }

    // Comes after the aim and wall state, which stay current for bots and non-owners too; only the
    // camera write is withheld.
    if (sfxInProgress || !owner_ || bot) return;
    if (Camera* cam = mainCamera.get()) cam->transform().setPositionAndRotation(camHolderAnticlipped, h.rotation());
}

void PlayerMovement::PlatformerCamera(ZPlayerInput* in, bool bot) {
    Input& keys = input();
    keys.setCursorLocked(false);
    if (in) {
        mousePos.x += in->GetAxis("Mouse X") * 10.f;
        mousePos.y += in->GetAxis("Mouse Y") * 10.f;
    }
    mousePos.x = Clamp(mousePos.x, 0.f, static_cast<float>(keys.screenWidth()));
    mousePos.y = Clamp(mousePos.y, 0.f, static_cast<float>(keys.screenHeight()));

    if (sfxInProgress || !owner_ || bot) return;
    Camera* cam = mainCamera.get();
    Object* pivot = gimbalPivot.get();
    if (!cam || !pivot) return;

    ray = cam->screenPointToRay(mousePos);
    Physics physics(scene());
    // XOR flips the player's bit, so it drops that layer only if lm contains it: 0b1011 with layer
    // 3 gives 0b0011. A negative layer leaves lm as it is.
    const uint32_t mask = lm ^ (playerLayer_ >= 0 ? (1u << playerLayer_) : 0u);
    int32_t layer = -1;
    std::string_view tag;
    if (auto hit = physics.raycast(ray.origin, ray.direction, 120.f, mask)) {
        hitInfo = *hit;
        autoAimPoint = hit->point;
        if (Object* o = hit->object()) {
            layer = o->layer();
            tag = o->tag();
        }
    } else {
        // A miss clears the old hit and aims at a point far along the ray, with layer still -1 and
        // the tag empty.
        hitInfo = RaycastHit{};
        hitInfo.point = ray.origin + 102.f * ray.direction;
        autoAimPoint = hitInfo.point;
    }

    const Vec3 origin = commonRaycaster ? commonRaycaster->transform().position() : pivot->transform().position();
    updateAimTargetPlatformer(origin, autoAimPoint, layer, tag);
    lookFwd = Normalized(autoAimPoint - origin);
    lookFwdXZ = Normalized(Vec3(lookFwd.x, 0.f, lookFwd.z));

    // The two factors grow at different rates: a scroll of 1 adds 0.01 to the forward offset's
    // scale and 0.012 to the sideways one.
    scrollZoom.x += scroll * 0.01f;
    scrollZoom.y += scroll * 0.012f;

    const Vec3 camPos = pivot->transform().position() -
                        lookForwardVector * (camDefSideLocalPos.x * scrollZoom.x) +
                        lookRightVector * (camDefSideLocalPos.z * scrollZoom.y) + kVec3Up * camDefSideLocalPos.y;
    Transform& ct = cam->transform();
    ct.setPosition(camPos);
    ct.lookAt(camPos + lookForwardVector - 0.05f * kVec3Up, kVec3Up);
}

void PlayerMovement::MeleeCamera() {
    Camera* cam = mainCamera.get();
    Object* mount = meleeCam.get();
    if (!cam || !mount) return;
    const float dt = time().deltaTime();
    Transform& ct = cam->transform();
    // The step follows frame time: 0.02 s covers 20% of the remaining distance, and 0.1 s or more
    // lands on the mount.
    ct.setPositionAndRotation(Lerp(ct.position(), mount->transform().position(), Clamp01(dt * 10.f)),
                              Lerp(ct.rotation(), mount->transform().rotation(), dt * 10.f));
}

void PlayerMovement::aimingZoom(ZPlayerInput& in, bool rigTargets) {
    const bool aiming = in.GetAxis("Aim") > 0.1f;
    // handIK also reads this gain, taking a value below 1 as aiming.
    aimingWalkGain = aiming ? 0.2f : 1.f;
    if (Camera* cam = mainCamera.get()) {
        // With currentAimingFOV at 40, the rig aims at 40 and the other view at 20. Each call
        // closes a tenth of the gap, so 60 goes to 58, then 56.2.
        float target = rigTargets ? (aiming ? currentAimingFOV : 60.f) : (aiming ? currentAimingFOV * 0.5f : 45.f);
        float fov = cam->fieldOfView();
        cam->setFieldOfView(fov + (target - fov) * 0.1f);
    }
    if (Object* holder = cameraHolder.get()) {
        Vec3 target = aiming ? camAimingOffset - currentAimingOffset : (rigTargets ? camDefTPSLocalPos : camDefSideLocalPos);
        Transform& h = holder->transform();
        h.setLocalPosition(LerpUnclamped(h.localPosition(), target, 0.1f));
    }
    float vigTarget = 0.f;
    if (aiming) {
        // Nothing here switches it off again, so the vignette can fade out after aiming ends.
        vigSettings.enabled = true;
        vigTarget = vignetteAmount;
    }
    vigSettings.intensity += (vigTarget - vigSettings.intensity) * 0.1f;
    if (Vignette* v = pp.get()) {
        v->setEnabled(vigSettings.enabled);
        v->setIntensity(vigSettings.intensity);
    }
}

}  // namespace zs
