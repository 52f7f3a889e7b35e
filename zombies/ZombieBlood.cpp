// What the damage model's decisions look like: blood sprays along or against the bullet's path,
// fountains that stay on a wound, the large burst at most once a second, skin pieces hidden and
// loose limbs dropped on joints that break under load.
#include "zombies/ZombieManager.h"

#include "engine/anim/Animator.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/physics/ConfigurableJoint.h"
#include "engine/physics/Physics.h"
#include "engine/physics/RigidBody.h"
#include "engine/scene/Object.h"
#include "engine/scene/Scene.h"

namespace zs {

namespace {

// Sprays of single hits disappear after this long.
constexpr float kSprayLifetime = 1.5f;

Quat facing(const Vec3& v) { return LookRotation(v, kVec3Up); }

// Released limbs stop bullets and bodies no more.
void toNoCollision(Scene& scene, Object& obj) {
    // A scene without this layer gives a negative index, and the object then stays on the layer it
    // had.
    const int layer = Physics(scene).layers().nameToLayer("noCollision");
    if (layer >= 0) obj.setLayer(layer);
}

}  // namespace

void ZombieManager::OmniSpurtLimited(const Vec3& hitPoint, const Vec3& hitDir) {
    const float now = static_cast<float>(time().realtimeSinceStartup());
    // A call refused here leaves omniSpurtLastTime alone, so steady fire still gets its burst each
    // second. Calls at 10.0, 10.4 and 11.1 s spray at the first and the last.
    if (now - omniSpurtLastTime < 1.f) return;
    spawnBlood(4, hitPoint, facing(hitDir), nullptr, 0.f);
    omniSpurtLastTime = now;
}

void ZombieManager::TorsoHitSpurt(const Vec3& hitPoint, const Vec3& hitDir) {
    // The integer range leaves out its upper end, so the values 5 to 9 of 0 to 9 make this an even
    // split between the two sprays.
    if (random().range(0, 10) >= 5) {
        // Exit wound: against the bullet, a little upward.
        const float a = random().range(0.f, 0.5f), b = random().range(-0.3f, 0.3f);
        spawnBlood(2, hitPoint, facing(-hitDir + a * kVec3Up + b * Cross(-hitDir, kVec3Up)), nullptr, kSprayLifetime);
    } else {
        // The other half of the hits spray onward along the bullet, tilted down by up to 0.5 and
        // sideways by up to 0.3.
        const float a = random().range(-0.5f, 0.f), b = random().range(-0.3f, 0.3f);
        spawnBlood(0, hitPoint, facing(hitDir + a * kVec3Up + b * Cross(hitDir, kVec3Up)), nullptr, kSprayLifetime);
    }
}

void ZombieManager::LegAndShoulderSpurt(const Vec3& hitPoint, const Vec3& hitDir, Handle<Object> bodyPart,
                                        bool isFlow) {
    const float a = random().range(-0.5f, 0.5f), b = random().range(-1.f, 1.f), c = random().range(-1.f, 1.f);
    spawnBlood(6, hitPoint, facing(-hitDir + a * kVec3Up + b * Cross(-hitDir, kVec3Up)), nullptr, kSprayLifetime);
    // Nine values of a hundred (91 to 99) leave a lasting fountain, and only if the caller asks
    // for it with isFlow. The thigh code does; the shoulder code passes false with an empty handle
    // and gets the short spray alone.
    if (random().range(0, 100) >= 91 && isFlow)
        if (Object* limb = bodyPart.get())
            spawnBlood(5, hitPoint, facing(b * kVec3Left + c * kVec3Forward), limb, 0.f);
}

void ZombieManager::LiteHit(const Vec3& hitPoint, const Vec3& hitDir) {
    const float a = random().range(-0.5f, 0.5f), b = random().range(-1.f, 1.f);
    spawnBlood(6, hitPoint, facing(hitDir + a * kVec3Up + b * Cross(kVec3Up, hitDir)), nullptr, kSprayLifetime);
}

void ZombieManager::ShoulderDestruction(Handle<Object> hitTarget, Handle<Object> armSkin, Handle<Object> shoulderSkin,
                                        Handle<Object> elbowSkin, Handle<Object> palmSkin, Handle<Object> elbowPhys,
                                        Handle<Object> palmPhys, Handle<RigidBody> handRigidbody) {
    (void)hitTarget;
    Object* elbow = elbowPhys.get();
    // 1. The arm is already off.
    if (!elbow || elbow->activeSelf()) return;
    // 2.
    for (const Handle<Object>& s : {armSkin, shoulderSkin, elbowSkin, palmSkin}) setSkinVisible(s, false);
    // The active flag of the loose forearm is the record that the arm is off. The test at the top
    // reads it, so destroying the same shoulder again drops no second arm.
    elbow->setActive(true);
    // 3.
    if (auto* cj = elbow->getComponent<ConfigurableJoint>())
        startRoutine(SetJointLimit(cj->handle<ConfigurableJoint>(), 400.f, 300.f));
    // 4.
    spawnBlood(5, elbow->transform().position(), random().rotationUniform(), elbow, 0.f);
    // 5.
    if (RigidBody* hand = handRigidbody.get())
        toNoCollision(scene(), hand->object());
    // 6.
    elbow->transform().setParent(&transform().root(), true);
    // 7.
    Object* palm = palmPhys.get();
    auto* palmJoint = palm ? palm->getComponent<ConfigurableJoint>() : nullptr;
    // Without a loose hand or a joint on it the forearm simply falls alone; everything it needs
    // has been done by now.
    if (!palmJoint) return;
    auto* elbowBody = elbow->getComponent<RigidBody>();
    // 8. The hand already fell: the forearm takes it along and hides its own.
    if (palm->activeSelf()) {
        // This counts on the template's child order: child 1 of the loose forearm must be the hand
        // modelled onto it. It is hidden because the hand dropped earlier takes its place.
        if (Transform* builtInHand = elbow->transform().child(1)) builtInHand->object().setActive(false);
        palmJoint->setConnectedBody(elbowBody);
        return;
    }
    // 9. Otherwise the loose hand hangs from the loose forearm.
    palm->transform().setParent(&elbow->transform(), false);
    // The parent is set without keeping the world pose, so these figures place the hand at the
    // wrist in the forearm's own space. They depend on the model's proportions.
    palm->transform().setLocalPosition({0.2622f, 0.0012f, 0.015f});
    palm->transform().setLocalEulerAngles({90.f, -2.f, -2.f});
    palmJoint->setConnectedBody(elbowBody);
    palm->setActive(true);
}

void ZombieManager::PalmHalfDestruction(Handle<Object> hitTarget, Handle<Object> armSkin, Handle<Object> palmSkin,
                                        Handle<Object> palmPhys, Handle<RigidBody> handRigidbody) {
    (void)hitTarget;
    // The loose hand's active flag serves both arm methods. Once ShoulderDestruction has shown the
    // hand, a later forearm hit ends here; if the hand fell first, ShoulderDestruction finds it
    // active and joins it to the forearm.
    Object* palm = palmPhys.get();
    // 1.
    if (!palm || palm->activeSelf()) return;
    // 2.
    setSkinVisible(armSkin, false);
    setSkinVisible(palmSkin, false);
    if (auto* cj = palm->getComponent<ConfigurableJoint>()) {
        cj->angularXMotion = cj->angularYMotion = cj->angularZMotion = JointMotion::Free;
        cj->applyLimits();
        // The hand gets a weaker joint than the forearm (200 and 200 against 400 and 300), so it
        // tears loose under less load.
        startRoutine(SetJointLimit(cj->handle<ConfigurableJoint>(), 200.f, 200.f));
    }
    // 3.
    if (RigidBody* hand = handRigidbody.get())
        toNoCollision(scene(), hand->object());
    // 4.
    palm->transform().setParent(&transform().root(), true);
    palm->setActive(true);
    // 5.
    spawnBlood(5, palm->transform().position(), random().rotationUniform(), palm, 0.f);
}

void ZombieManager::UpLegDestruction(Handle<Object> hitTarget, Handle<Object> uplegSkin, float sign) {
    setSkinVisible(uplegSkin, false);
    Object* limb = hitTarget.get();
    if (!limb) return;
    // spawnBlood returns null when the effect is missing, and then there is nothing to place.
    // Otherwise the world position given here is overwritten by the local one below.
    if (Object* fountain = spawnBlood(5, limb->transform().position(), kQuatIdentity, limb, 0.f)) {
        // The sign is -1 for the left leg and 1 for the right. The left fountain is turned half
        // round and sits at x = -0.25, the right one keeps its rotation at x = 0.25.
        fountain->transform().setLocalRotation(sign < 0.f ? Euler(180.f, 0.f, 0.f) : kQuatIdentity);
        fountain->transform().setLocalPosition({0.25f * sign, 0.f, 0.f});
    }
}

void ZombieManager::DownLegDestruction(Handle<Object> hitTarget, Handle<Object> downlegSkin, Handle<Object> footSkin,
                                       Handle<Object> downlegPhys, float sign, bool fatal) {
    // BloodSpurt calls this twice in a leg's life: first with fatal false when the flesh goes,
    // later with true when the bare leg goes.
    if (!fatal) {
        // The shin is shot open; the fountain sits as on a thigh.
        UpLegDestruction(hitTarget, downlegSkin, sign);
        return;
    }
    // The lower leg is shot away: the zombie goes down and crawls.
    if (Object* limb = hitTarget.get()) toNoCollision(scene(), *limb);
    setSkinVisible(footSkin, false);
    if (Object* shin = downlegPhys.get()) {
        shin->transform().setParent(&transform().root(), true);
        shin->setActive(true);
        spawnBlood(8, shin->transform().position(), kQuatIdentity, shin, 0.f);
    }
    // AnimatorProcessing reads the same flag and plays no flinch for a crawling zombie.
    if (Animator* anim = animator.get()) anim->setBool("crowing", true);
}

Routine ZombieManager::SetJointLimit(Handle<ConfigurableJoint> cj, float f, float t) {
    // The joint's object has only just been activated, so the limits wait for a physics step. The
    // handle is looked up again afterwards because the limb may be gone by then.
    co_await nextFixedStep();
    if (ConfigurableJoint* joint = cj.get()) {
        // The first figure is the torque and the second the force: the forearm's 400 and 300 mean
        // torque 400, force 300.
        joint->setBreakTorque(f);
        joint->setBreakForce(t);
    }
}

}  // namespace zs
