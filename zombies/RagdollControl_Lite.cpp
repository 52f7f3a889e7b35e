#include "zombies/RagdollControl_Lite.h"

#include "engine/anim/Animator.h"
#include "engine/nav/NavAgent.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Object.h"
#include "engine/scene/Transform.h"
#include "net/NetView.h"
#include "net/RoomClient.h"
#include "zombies/ZSpawner.h"

namespace zs {

namespace {
constexpr float kSettleFirst = 1.f;
constexpr float kSettleThen = 12.f;
constexpr float kSinkStep = 0.005f;
constexpr float kSinkDepth = 1.f;
constexpr float kUnseenRecheck = 2.f;
// The renderers under the hips that stand for the body on screen.
constexpr size_t kBodyRenderers = 3;
}  // namespace

void RagdollControl_Lite::describe(TypeBuilder<RagdollControl_Lite>& t) {
    t.field("ragdollRendererHips", &RagdollControl_Lite::ragdollRendererHips);
}

void RagdollControl_Lite::start() {
    shotInHead = false;
    dead = false;
    if (auto* a = getComponent<Animator>()) animController = a->handle<Animator>();
    if (auto* agent = getComponent<NavAgent>()) {
        nm = agent->handle<NavAgent>();
        agent->setUpdatePosition(true);
        agent->setUpdateRotation(true);
    }
    rgs.clear();
    // The active body only: loose limbs and gore pieces wait inactive on their own terms.
    for (RigidBody* rb : getComponentsInChildren<RigidBody>()) {
        rb->setIsKinematic(true);
        rb->setUseGravity(true);
        rgs.push_back(rb->handle<RigidBody>());
    }
}

void RagdollControl_Lite::fixedUpdate() {
    if (shotInHead && !dead) {
        SwitchToRagdoll(true, false);
        dead = true;
    }
}

void RagdollControl_Lite::SwitchToRagdoll(bool state, bool kicked) {
    if (!state) return;
    (void)kicked;
    if (Animator* a = animController.get()) a->setEnabled(false);
    if (NavAgent* agent = nm.get()) {
        if (agent->isActiveAndEnabled()) agent->setIsStopped(true);
        agent->setEnabled(false);
    }
    for (auto& h : rgs)
        if (RigidBody* rb = h.get()) {
            rb->setIsKinematic(false);
            rb->setUseGravity(true);
        }
    // Offline on this desktop game a body goes once nobody looks at it; in a room every peer
    // keeps the same timetable so the bodies leave together.
    const RoomClient* rc = engine().service<RoomClient>();
    if (rc && rc->offlineMode()) startRoutine(removeWhenUnseen());
    else startRoutine(removeAfterSettling());
}

Routine RagdollControl_Lite::passOverBodies(bool freezeSleeping) {
    for (size_t i = 0; i < rgs.size(); ++i) {
        if (freezeSleeping)
            if (RigidBody* rb = rgs[i].get(); rb && rb->isSleeping()) rb->setIsKinematic(true);
        co_await nextFixedStep();
    }
}

Routine RagdollControl_Lite::removeAfterSettling() {
    co_await waitSeconds(kSettleFirst);
    co_await waitSeconds(kSettleThen);
    co_await waitRoutine(startRoutine(passOverBodies(true)));
    for (auto& h : rgs)
        if (RigidBody* rb = h.get()) rb->setIsKinematic(true);
    Transform& root = transform().root();
    for (float sunk = 0.f; sunk < kSinkDepth - kSinkStep * 0.5f; sunk += kSinkStep) {
        root.setPosition(root.position() - Vec3(0.f, kSinkStep, 0.f));
        co_await nextFixedStep();
    }
    removeZombie();
}

bool RagdollControl_Lite::bodyOnScreen() const {
    const Object* hips = ragdollRendererHips.get();
    if (!hips) return false;
    const std::vector<MeshRenderer*> renderers = hips->getComponentsInChildren<MeshRenderer>();
    for (size_t i = 0; i < renderers.size() && i < kBodyRenderers; ++i)
        if (renderers[i]->isVisible()) return true;
    return false;
}

Routine RagdollControl_Lite::removeWhenUnseen() {
    while (!ragdollRendererHips.get() || !ragdollRendererHips.get()->activeInHierarchy()) {
        // A template without the hips renderers has nothing to watch: leave on the timetable.
        if (!ragdollRendererHips.get()) {
            co_await waitRoutine(startRoutine(removeAfterSettling()));
            co_return;
        }
        co_await nextFrame();
    }
    co_await waitSeconds(kSettleFirst);
    while (bodyOnScreen()) {
        co_await waitRoutine(startRoutine(passOverBodies(false)));
        co_await waitSeconds(kUnseenRecheck);
    }
    removeZombie();
}

void RagdollControl_Lite::removeZombie() {
    Object& root = transform().root().object();
    RoomClient* rc = engine().service<RoomClient>();
    NetView* view = root.getComponent<NetView>();
    // The owner (or the master) removes the zombie for the whole room; elsewhere the replica
    // waits for that removal.
    if (rc && view && (view->isMine() || rc->isMasterClient() || !rc->inRoom())) rc->destroy(root);
    else if (!view) destroy(root);
    ZSpawner::shared(engine()).zombiesTotalOnScene -= 1;
}

}  // namespace zs
