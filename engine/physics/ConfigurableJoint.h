// A joint from this object's RigidBody to a connected RigidBody (or, without one, to the world),
// with each linear and angular axis locked, limited or free. A joint loaded past its break force
// or break torque breaks: it leaves the world, calls `onBreak` and sends "OnJointBreak" with the
// force to its object, and the component is destroyed at the end of the frame.
#pragma once

#include "engine/physics/PhysicsTypes.h"
#include "engine/scene/Component.h"

#include <functional>
#include <limits>

namespace zs {

class PhysicsSystem;
class RigidBody;

class ConfigurableJoint : public Component {
public:
    /// Fields "anchor", "axis", "secondaryAxis", "connectedAnchor",
    /// "autoConfigureConnectedAnchor", the six motions ("xMotion" ... "angularZMotion", as
    /// 0 locked, 1 limited, 2 free), "linearLimit", "lowAngularXLimit", "highAngularXLimit",
    /// "angularYLimit", "angularZLimit", "breakForce", "breakTorque", "enableCollision".
    static void describe(TypeBuilder<ConfigurableJoint>& t);
    /// Leaves the world if still in it (the hooks normally took it out already).
    ~ConfigurableJoint() override;

    void onEnable() override;
    void onDisable() override;

    /// Settings; changes after the joint exists take effect at the next fixed step.
    Vec3 anchor{0.f};                    ///< in this object's frame
    Vec3 axis{1.f, 0.f, 0.f};
    Vec3 secondaryAxis{0.f, 1.f, 0.f};
    Vec3 connectedAnchor{0.f};           ///< in the connected object's frame (or world)
    bool autoConfigureConnectedAnchor = true;
    JointMotion xMotion = JointMotion::Free, yMotion = JointMotion::Free,
                zMotion = JointMotion::Free;
    JointMotion angularXMotion = JointMotion::Free, angularYMotion = JointMotion::Free,
                angularZMotion = JointMotion::Free;
    float linearLimit = 0.f;
    float lowAngularXLimit = 0.f, highAngularXLimit = 0.f;  ///< degrees
    float angularYLimit = 0.f, angularZLimit = 0.f;         ///< degrees
    bool enableCollision = false;

    /// Called once when the joint breaks, with the force (or torque) that broke it.
    std::function<void(float)> onBreak;

    RigidBody* connectedBody() const { return connected_.get(); }
    /// Re-attaches to another body (nullptr: the world) at the next fixed step.
    void setConnectedBody(RigidBody* body);
    float breakForce() const { return breakForce_; }
    void setBreakForce(float force);
    float breakTorque() const { return breakTorque_; }
    void setBreakTorque(float torque);
    /// Applies changed motions and limits now.
    void applyLimits();
    bool isBroken() const { return broken_; }

    /// Internal, for PhysicsSystem.
    JointDef jointDef() const;

private:
    friend class PhysicsSystem;

    Handle<RigidBody> connected_;
    float breakForce_ = std::numeric_limits<float>::infinity();
    float breakTorque_ = std::numeric_limits<float>::infinity();
    bool broken_ = false;
    // Kept by PhysicsSystem.
    JointId joint_;
    BodyId builtBody_, builtConnected_;
    bool dirty_ = true;
};

}  // namespace zs
