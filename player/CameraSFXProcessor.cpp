/*
 * Borrows the main camera for effects, working in lateUpdate on the local human's survivor. Keys
 * and the shared trigger are handled first; a running camera animation then ends the frame's work
 * early, so a fly-out asked for meanwhile waits with its trigger still set. Otherwise the trigger
 * starts the flyOut coroutine, which moves the camera out and back over many frames, and the free
 * view eases the camera itself. The offsets of both come from anchorOffset, and PlayerMovement
 * learns through sfxInProgress that the camera is taken.
 */
#include "player/CameraSFXProcessor.h"

#include "data/PrefKeys.h"
#include "engine/anim/Animator.h"
#include "engine/prefs/PrefStore.h"
#include "engine/render/Camera.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Object.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"
#include "net/NetView.h"
#include "perks/PerksProcessor.h"
#include "player/PlayerMovement.h"
#include "player/ZPlayerInput.h"

namespace zs {

void CameraSFXProcessor::describe(TypeBuilder<CameraSFXProcessor>& t) {
    t.field("camDirection", &CameraSFXProcessor::camDirection)
        .field("camDistance", &CameraSFXProcessor::camDistance)
        .field("cameraAnchor", &CameraSFXProcessor::cameraAnchor);
}

void CameraSFXProcessor::start() {
    Camera* cam = Camera::main(scene());
    mainCamera = Handle<Camera>(cam);
    if (cam)
        if (Animator* a = cam->object().getComponent<Animator>()) {
            camAnimator = Handle<Animator>(a);
            a->setEnabled(false);
        }
    pm = Handle<PlayerMovement>(getComponent<PlayerMovement>());
    const NetView* view = getComponent<NetView>();
    const ZPlayerInput* in = getComponent<ZPlayerInput>();
    // A survivor without a NetView counts as local, so the effects also work with no network
    // object; an AI input rules it out either way.
    local_ = (!view || view->isMine()) && !(in && in->isAI);
    PrefStore* prefs = engine().service<PrefStore>();
    location = prefs ? keys::locationNum.read(*prefs, keys::kLocationNumNoZone) : keys::kLocationNumNoZone;
}

Vec3 CameraSFXProcessor::anchorOffset() const {
    Object* anchor = cameraAnchor.get();
    if (!anchor) return kVec3Zero;
    const Transform& a = anchor->transform();
    // The x, y and z of camDirection scale forward, right and up in that order, so (-1, 0, 0.5)
    // with distance 4 is 4 back and 2 up in the anchor's own axes.
    return (camDirection.x * a.forward() + camDirection.y * a.right() + camDirection.z * a.up()) * camDistance;
}

void CameraSFXProcessor::lateUpdate() {
    if (!local_) return;
    Input& in = input();
    if (in.getKeyDown("f5")) {
        if (Animator* a = camAnimator.get()) {
            a->setFloat("location", static_cast<float>(location));
            a->setEnabled(true);
            a->setTrigger("playTrig");
        }
        cinematicControl = true;
    }
    if (in.getKeyDown("f9")) {
        camPosGod = anchorOffset();
        cameraGodMode = !cameraGodMode;
        if (PlayerMovement* p = pm.get()) p->sfxInProgress = cameraGodMode;
    }
    if (cinematicControl) {
        Animator* a = camAnimator.get();
        // Control lasts as long as the camera's Animator stays enabled. With no Animator the flag
        // drops in the same frame that F5 set it.
        cinematicControl = a && a->isActiveAndEnabled();
        return;
    }
    Shared& s = shared(engine());
    if (s.sfxTrig && !sfxInProcess) {
        s.sfxTrig = false;
        if (PlayerMovement* p = pm.get()) p->sfxInProgress = true;
        // Marked running here, not only inside the routine, so a trigger in the same frame
        // cannot start a second one.
        sfxInProcess = true;
        startRoutine(flyOut());
    }
    if (cameraGodMode) {
        Camera* cam = mainCamera.get();
        Object* anchor = cameraAnchor.get();
        if (cam && anchor) {
            Transform& ct = cam->transform();
            const Vec3 a = anchor->transform().position();
            ct.setPosition(LerpUnclamped(ct.position(), a + camPosGod, 0.05f));
            ct.lookAt(a, kVec3Up);
        }
    }
}

Routine CameraSFXProcessor::flyOut() {
    const Vec3 offset = anchorOffset();
    sfxInProcess = true;
    while (true) {
        Camera* cam = mainCamera.get();
        Object* anchor = cameraAnchor.get();
        if (!cam || !anchor) break;
        Transform& ct = cam->transform();
        const Vec3 goal = anchor->transform().position() + offset;
        // Each frame covers 5% of the gap, so the goal is approached but not reached exactly and
        // the loop needs this tolerance. With a still anchor, a gap of 10 falls to 2 or less after
        // 32 frames.
        if (Distance(ct.position(), goal) <= 2.f) break;
        const Vec3 p = LerpUnclamped(ct.position(), goal, 0.05f);
        // Read every frame: another survivor's airstrike on this peer moves the bomb point.
        const Vec3 bombAt = PerksProcessor::shared(engine()).redeemerPos;
        ct.setPositionAndRotation(p, Lerp(ct.rotation(), LookRotation(bombAt - p, kVec3Up), 0.05f));
        co_await nextFrame();
    }
    co_await waitSeconds(3.f);
    while (true) {
        Camera* cam = mainCamera.get();
        Object* anchor = cameraAnchor.get();
        if (!cam || !anchor) break;
        Transform& ct = cam->transform();
        // The way back follows the anchor's live position and rotation, not a stored pose, so the
        // camera comes home to a survivor who has moved.
        const Transform& at = anchor->transform();
        if (Distance(ct.position(), at.position()) <= 0.2f) break;
        ct.setPositionAndRotation(LerpUnclamped(ct.position(), at.position(), 0.1f),
                                  Lerp(ct.rotation(), at.rotation(), 0.1f));
        co_await nextFrame();
    }
    sfxInProcess = false;
    if (PlayerMovement* p = pm.get()) p->sfxInProgress = false;
}

}  // namespace zs
