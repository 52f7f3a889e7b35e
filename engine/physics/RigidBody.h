// A simulated body: gives its object (and the colliders on it and its children) mass, velocity
// and forces. Dynamic bodies write their pose back to the object after each fixed step; a
// kinematic one follows its object, pushing dynamic bodies out of its way. Settings are kept
// here and written through to the world, so they may be set before the body exists.
#pragma once

#include "engine/physics/PhysicsTypes.h"
#include "engine/scene/Component.h"

namespace zs {

class PhysicsSystem;
class PhysicsWorld;

class RigidBody : public Component {
public:
    /// Fields "mass", "drag", "angularDrag", "maxAngularVelocity", "useGravity", "isKinematic",
    /// "freezeRotation".
    static void describe(TypeBuilder<RigidBody>& t);
    /// Leaves the world if still in it (the hooks normally took it out already).
    ~RigidBody() override;

    void onEnable() override;
    void onDisable() override;

    float mass() const { return mass_; }
    /// Refused (error line) unless above 0.
    void setMass(float mass);
    float drag() const { return drag_; }
    void setDrag(float drag);
    float angularDrag() const { return angularDrag_; }
    void setAngularDrag(float drag);
    /// rad/s; the default is 7.
    float maxAngularVelocity() const { return maxAngularVelocity_; }
    void setMaxAngularVelocity(float w);
    bool useGravity() const { return useGravity_; }
    void setUseGravity(bool on);
    bool isKinematic() const { return isKinematic_; }
    /// Kinematic bodies follow their object; dynamic ones are moved by the world.
    void setIsKinematic(bool on);
    bool freezeRotation() const { return freezeRotation_; }
    void setFreezeRotation(bool on);

    Vec3 velocity() const;
    void setVelocity(const Vec3& v);
    Vec3 angularVelocity() const;
    void setAngularVelocity(const Vec3& w);
    /// Centre of mass in world space (from the colliders); the object's position without any.
    Vec3 worldCenterOfMass() const;
    bool isSleeping() const;
    void sleep();
    void wakeUp();
    /// Where the body is in the world now (after the last step or move).
    Vec3 position() const;
    Quat rotation() const;
    /// Moves the object now and the body with the next step (a kinematic body gets the
    /// velocity that takes and pushes what is in its way).
    void movePosition(const Vec3& position);
    void moveRotation(const Quat& rotation);

    void addForce(const Vec3& force, ForceMode mode = ForceMode::Force);
    void addForceAtPosition(const Vec3& force, const Vec3& position,
                            ForceMode mode = ForceMode::Force);
    void addTorque(const Vec3& torque, ForceMode mode = ForceMode::Force);
    /// Full `force` at the explosion's centre falling linearly to zero at `radius` (measured to
    /// the centre of mass; radius 0: full force anywhere); pushed from a point
    /// `upwardsModifier` below the centre, which lifts the body.
    void addExplosionForce(float force, const Vec3& center, float radius,
                           float upwardsModifier = 0.f, ForceMode mode = ForceMode::Force);

    /// Internal, for PhysicsSystem and the joints.
    BodyId bodyId() const { return body_; }

private:
    friend class PhysicsSystem;
    PhysicsWorld* world() const;

    float mass_ = 1.f;
    float drag_ = 0.f;
    float angularDrag_ = 0.05f;
    float maxAngularVelocity_ = 7.f;
    bool useGravity_ = true;
    bool isKinematic_ = false;
    bool freezeRotation_ = false;
    // Kept by PhysicsSystem.
    BodyId body_;
    uint64_t version_ = 0;  // transform version written back or followed last
};

}  // namespace zs
