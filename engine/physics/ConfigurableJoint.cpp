/*
 * Keeps a joint's settings and turns them into the JointDef that the physics world builds from.
 * Enabling only registers the component with PhysicsSystem, whose buildJoints makes the joint
 * during a fixed step, once this object's body exists. Until then the setters just store values,
 * which jointDef hands over at the build. Afterwards break limits go straight to the world, while
 * a new connected body waits for the next step.
 */
#include "engine/physics/ConfigurableJoint.h"

#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/RigidBody.h"
#include "engine/scene/Object.h"
#include "engine/scene/Scene.h"

namespace zs {

void ConfigurableJoint::describe(TypeBuilder<ConfigurableJoint>& t) {
    t.field("anchor", &ConfigurableJoint::anchor);
    t.field("axis", &ConfigurableJoint::axis);
    t.field("secondaryAxis", &ConfigurableJoint::secondaryAxis);
    t.field("connectedAnchor", &ConfigurableJoint::connectedAnchor);
    t.field("autoConfigureConnectedAnchor", &ConfigurableJoint::autoConfigureConnectedAnchor);
    t.field("xMotion", &ConfigurableJoint::xMotion);
    t.field("yMotion", &ConfigurableJoint::yMotion);
    t.field("zMotion", &ConfigurableJoint::zMotion);
    t.field("angularXMotion", &ConfigurableJoint::angularXMotion);
    t.field("angularYMotion", &ConfigurableJoint::angularYMotion);
    t.field("angularZMotion", &ConfigurableJoint::angularZMotion);
    t.field("linearLimit", &ConfigurableJoint::linearLimit);
    t.field("lowAngularXLimit", &ConfigurableJoint::lowAngularXLimit);
    t.field("highAngularXLimit", &ConfigurableJoint::highAngularXLimit);
    t.field("angularYLimit", &ConfigurableJoint::angularYLimit);
    t.field("angularZLimit", &ConfigurableJoint::angularZLimit);
    // Loading writes the private break values directly, without the setters; they reach the world
    // through jointDef.
    t.field("breakForce", &ConfigurableJoint::breakForce_);
    t.field("breakTorque", &ConfigurableJoint::breakTorque_);
    t.field("enableCollision", &ConfigurableJoint::enableCollision);
}

ConfigurableJoint::~ConfigurableJoint() {
    // findSystem can come back empty, and a joint going away has no reason to make a physics
    // system.
    if (PhysicsSystem* s = scene().findSystem<PhysicsSystem>()) s->removeJoint(*this);
}

void ConfigurableJoint::onEnable() { scene().system<PhysicsSystem>().addJoint(*this); }

void ConfigurableJoint::onDisable() {
    if (PhysicsSystem* s = scene().findSystem<PhysicsSystem>()) s->removeJoint(*this);
}

void ConfigurableJoint::setConnectedBody(RigidBody* body) {
    connected_ = Handle<RigidBody>(body);
    // buildJoints notices the new body by comparing ids with builtConnected_; the flag also makes
    // it send the settings again, since the anchor scale depends on the connected object.
    dirty_ = true;
}

void ConfigurableJoint::setBreakForce(float force) {
    breakForce_ = force;
    if (PhysicsSystem* s = scene().findSystem<PhysicsSystem>()) s->world().setJointBreakForce(joint_, force);
}

void ConfigurableJoint::setBreakTorque(float torque) {
    breakTorque_ = torque;
    if (PhysicsSystem* s = scene().findSystem<PhysicsSystem>()) s->world().setJointBreakTorque(joint_, torque);
}

void ConfigurableJoint::applyLimits() {
    // Stays set when there is no joint yet, and is cleared below once the world has the new
    // limits.
    dirty_ = true;
    if (PhysicsSystem* s = scene().findSystem<PhysicsSystem>(); s && s->world().isValid(joint_)) {
        s->world().setJointLimits(joint_, jointDef());
        dirty_ = false;
    }
}

// Fills in everything but the two bodies, which buildJoints adds from the ids alive at that
// moment.
JointDef ConfigurableJoint::jointDef() const {
    JointDef d;
    Vec3 scale = transform().lossyScale();
    // The anchor is scaled here per axis: (0, 0.5, 0) on an object scaled (1, 2, 1) becomes (0, 1,
    // 0).
    d.anchor = anchor * scale;
    d.axis = axis;
    d.secondaryAxis = secondaryAxis;
    d.autoConfigureConnectedAnchor = autoConfigureConnectedAnchor;
    RigidBody* other = connected_.get();
    // Without a connected body this is a point in the world, so no scale applies.
    d.connectedAnchor = other ? connectedAnchor * other->transform().lossyScale() : connectedAnchor;
    d.xMotion = xMotion;
    d.yMotion = yMotion;
    d.zMotion = zMotion;
    d.angularXMotion = angularXMotion;
    d.angularYMotion = angularYMotion;
    d.angularZMotion = angularZMotion;
    d.linearLimit = linearLimit;
    d.lowAngularXLimit = lowAngularXLimit;
    d.highAngularXLimit = highAngularXLimit;
    d.angularYLimit = angularYLimit;
    d.angularZLimit = angularZLimit;
    d.breakForce = breakForce_;
    d.breakTorque = breakTorque_;
    d.enableCollision = enableCollision;
    d.userData = reinterpret_cast<uint64_t>(this);
    return d;
}

}  // namespace zs
