/*
 * Keeps a rigid body's settings in the component and mirrors them into a simulated body owned by
 * the physics world. onEnable hands the component to PhysicsSystem and onDisable takes it out
 * again. Setters for settings store the value first, then pass it on through world(), which gives
 * null when there is no live body, so a change made without one is still kept. Velocities, forces
 * and sleep state have no such copy and act on the simulated body alone.
 */
#include "engine/physics/RigidBody.h"

#include "engine/core/Log.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/scene/Object.h"
#include "engine/scene/Scene.h"

#include <algorithm>

namespace zs {

void RigidBody::describe(TypeBuilder<RigidBody>& t) {
    t.field("mass", &RigidBody::mass_);
    t.field("drag", &RigidBody::drag_);
    t.field("angularDrag", &RigidBody::angularDrag_);
    t.field("maxAngularVelocity", &RigidBody::maxAngularVelocity_);
    t.field("useGravity", &RigidBody::useGravity_);
    t.field("isKinematic", &RigidBody::isKinematic_);
    t.field("freezeRotation", &RigidBody::freezeRotation_);
}

RigidBody::~RigidBody() {
    // A null handle means there is nothing to take out, so the scene is not touched at all.
    if (!body_) return;
    if (PhysicsSystem* s = scene().findSystem<PhysicsSystem>()) s->removeBody(*this);
}

void RigidBody::onEnable() { scene().system<PhysicsSystem>().addBody(*this); }

void RigidBody::onDisable() {
    if (PhysicsSystem* s = scene().findSystem<PhysicsSystem>()) s->removeBody(*this);
}

PhysicsWorld* RigidBody::world() const {
    if (!body_) return nullptr;
    PhysicsSystem* s = scene().findSystem<PhysicsSystem>();
    // The handle may outlive its body, so validity is checked on every call; callers need only
    // test for null.
    return s && s->world().isValid(body_) ? &s->world() : nullptr;
}

void RigidBody::setMass(float mass) {
    // Written as a negation so that NaN is refused along with zero and negatives; the old mass
    // then stays.
    if (!(mass > 0.f)) {
        logError("Rigid body mass must be above 0, got ", mass, " on \"", object().name(), "\"");
        return;
    }
    mass_ = mass;
    if (PhysicsWorld* w = world()) w->setMass(body_, mass);
}

void RigidBody::setDrag(float drag) {
    // Negative drag becomes 0, so -0.5 is stored and passed on as 0.
    drag_ = std::max(0.f, drag);
    if (PhysicsWorld* w = world()) w->setDrag(body_, drag_);
}

void RigidBody::setAngularDrag(float drag) {
    angularDrag_ = std::max(0.f, drag);
    if (PhysicsWorld* w = world()) w->setAngularDrag(body_, angularDrag_);
}

void RigidBody::setMaxAngularVelocity(float v) {
    maxAngularVelocity_ = std::max(0.f, v);
    if (PhysicsWorld* w = world()) w->setMaxAngularVelocity(body_, maxAngularVelocity_);
}

void RigidBody::setUseGravity(bool on) {
    useGravity_ = on;
    if (PhysicsWorld* w = world()) w->setUseGravity(body_, on);
}

void RigidBody::setIsKinematic(bool on) {
    // A repeated value must not reach the version stamp below, which marks the object's current
    // pose as already known.
    if (on == isKinematic_) return;
    isKinematic_ = on;
    if (PhysicsWorld* w = world()) {
        // From here the object is where the body is; neither side counts it as a jump.
        w->setBodyType(body_, on ? BodyType::Kinematic : BodyType::Dynamic);
        version_ = transform().version();
    }
}

void RigidBody::setFreezeRotation(bool on) {
    freezeRotation_ = on;
    if (PhysicsWorld* w = world()) w->setFreezeRotation(body_, on);
}

Vec3 RigidBody::velocity() const {
    PhysicsWorld* w = world();
    return w ? w->linearVelocity(body_) : Vec3(0.f);
}

void RigidBody::setVelocity(const Vec3& v) {
    // Without a live body the velocity is dropped, not saved for later.
    if (PhysicsWorld* w = world()) w->setLinearVelocity(body_, v);
}

Vec3 RigidBody::angularVelocity() const {
    PhysicsWorld* w = world();
    return w ? w->angularVelocity(body_) : Vec3(0.f);
}

void RigidBody::setAngularVelocity(const Vec3& v) {
    if (PhysicsWorld* w = world()) w->setAngularVelocity(body_, v);
}

Vec3 RigidBody::worldCenterOfMass() const {
    PhysicsWorld* w = world();
    return w ? w->worldCenterOfMass(body_) : transform().position();
}

bool RigidBody::isSleeping() const {
    PhysicsWorld* w = world();
    return w && w->isSleeping(body_);
}

void RigidBody::sleep() {
    if (PhysicsWorld* w = world()) w->sleep(body_);
}

void RigidBody::wakeUp() {
    if (PhysicsWorld* w = world()) w->wakeUp(body_);
}

// Reads the simulated pose, which can lag behind the transform after movePosition until the next
// step.
Vec3 RigidBody::position() const {
    PhysicsWorld* w = world();
    return w ? w->position(body_) : transform().position();
}

Quat RigidBody::rotation() const {
    PhysicsWorld* w = world();
    return w ? w->rotation(body_) : transform().rotation();
}

// The object moves now; the next step carries the body there (kinematic bodies with the
// velocity that takes).
void RigidBody::movePosition(const Vec3& p) { transform().setPosition(p); }

void RigidBody::moveRotation(const Quat& q) { transform().setRotation(q); }

// For mass 2 and a step of 0.02, a Force of 10 adds 0.1 to the speed, while an Impulse of 10 adds
// 5 at once.
void RigidBody::addForce(const Vec3& force, ForceMode mode) {
    if (PhysicsWorld* w = world()) w->addForce(body_, force, mode);
}

void RigidBody::addForceAtPosition(const Vec3& force, const Vec3& position, ForceMode mode) {
    if (PhysicsWorld* w = world()) w->addForceAtPosition(body_, force, position, mode);
}

void RigidBody::addTorque(const Vec3& torque, ForceMode mode) {
    if (PhysicsWorld* w = world()) w->addTorque(body_, torque, mode);
}

void RigidBody::addExplosionForce(float force, const Vec3& center, float radius,
                                  float upwardsModifier, ForceMode mode) {
    // With force 100 and radius 10, a centre of mass 4 away is pushed with 60.
    if (PhysicsWorld* w = world())
        w->addExplosionForce(body_, force, center, radius, upwardsModifier, mode);
}

}  // namespace zs
