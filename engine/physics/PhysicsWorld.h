// The physics facade: one simulated world of bodies, shapes and joints addressed by handles, with
// ray and sphere queries, trigger and contact events and joint breaking. Components build on it;
// nothing outside engine/physics/bullet sees the physics library.
//
// Locked during step(): creating, changing or destroying anything from inside the step is
// refused with an error line. Events are collected during the step and read after it.
#pragma once

#include "engine/physics/Layers.h"
#include "engine/physics/PhysicsTypes.h"

#include <memory>
#include <optional>
#include <vector>

namespace zs {

class PhysicsWorld {
public:
    /// Longest distance a ray travels when asked for an unbounded one (keeps hit points precise).
    static constexpr float kMaxRayDistance = 10000.f;

    PhysicsWorld();
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    /// Layer names and the collision matrix used by contacts, triggers and queries.
    Layers& layers();
    const Layers& layers() const;
    /// Re-reads the collision matrix for existing pairs after `layers()` changed.
    void refreshCollisionFilter();

    Vec3 gravity() const;
    void setGravity(const Vec3& g);

    // ---- bodies ---------------------------------------------------------------------------

    BodyId createBody(const BodyDef& def);
    /// Destroys the body with its shapes; joints on it go, joints connected to it hold to the
    /// world from then on. Pending events naming its shapes are dropped.
    void destroyBody(BodyId body);
    bool isValid(BodyId body) const;

    BodyType bodyType(BodyId body) const;
    /// Switches static / kinematic / dynamic at run time; velocity is kept for dynamic.
    void setBodyType(BodyId body, BodyType type);
    /// Position and rotation of the body's frame (not the centre of mass).
    Vec3 position(BodyId body) const;
    Quat rotation(BodyId body) const;
    /// Moves the body at once, without sweeping. For a kinematic body this is where it will be
    /// at the end of the next step; its velocity follows from the move, so it pushes dynamics.
    void setTransform(BodyId body, const Vec3& position, const Quat& rotation);
    /// Like setTransform, but a kinematic body gets zero velocity (a jump, not a motion).
    void teleport(BodyId body, const Vec3& position, const Quat& rotation);

    float mass(BodyId body) const;
    void setMass(BodyId body, float mass);
    Vec3 linearVelocity(BodyId body) const;
    void setLinearVelocity(BodyId body, const Vec3& v);
    Vec3 angularVelocity(BodyId body) const;  ///< rad/s, world axes
    void setAngularVelocity(BodyId body, const Vec3& w);
    /// Velocity of the body's material point at a world position.
    Vec3 pointVelocity(BodyId body, const Vec3& worldPoint) const;
    float drag(BodyId body) const;
    void setDrag(BodyId body, float drag);
    float angularDrag(BodyId body) const;
    void setAngularDrag(BodyId body, float drag);
    float maxAngularVelocity(BodyId body) const;
    void setMaxAngularVelocity(BodyId body, float radiansPerSecond);
    bool useGravity(BodyId body) const;
    void setUseGravity(BodyId body, bool on);
    void setFreezeRotation(BodyId body, bool on);
    /// Centre of mass in world space (from the shapes, weighted by volume).
    Vec3 worldCenterOfMass(BodyId body) const;
    bool isSleeping(BodyId body) const;
    void sleep(BodyId body);
    void wakeUp(BodyId body);
    uint64_t bodyUserData(BodyId body) const;

    /// Forces only act on dynamic bodies and wake them.
    void addForce(BodyId body, const Vec3& force, ForceMode mode = ForceMode::Force);
    void addForceAtPosition(BodyId body, const Vec3& force, const Vec3& worldPoint,
                            ForceMode mode = ForceMode::Force);
    void addTorque(BodyId body, const Vec3& torque, ForceMode mode = ForceMode::Force);
    /// Pushes the centre of mass away from `center`: full `force` at the centre falling linearly
    /// to zero at `radius` (distance from `center` to the centre of mass), nothing beyond; radius
    /// 0 pushes with full force at any distance. The push direction is taken from a point
    /// `upwardsModifier` below the centre, which lifts bodies.
    void addExplosionForce(BodyId body, float force, const Vec3& center, float radius,
                           float upwardsModifier = 0.f, ForceMode mode = ForceMode::Force);

    // ---- shapes ---------------------------------------------------------------------------

    /// Attaches a shape. Mesh shapes go on static or kinematic bodies only (refused otherwise).
    ShapeId addShape(BodyId body, const ShapeDef& def);
    /// Detaches and frees a shape; its trigger and contact pairs end without events and pending
    /// events naming it are dropped. Read `triggerPairsOf` first to report exits.
    void removeShape(ShapeId shape);
    bool isValid(ShapeId shape) const;
    BodyId shapeBody(ShapeId shape) const;
    const ShapeDef* shapeDef(ShapeId shape) const;
    uint64_t shapeUserData(ShapeId shape) const;
    void setShapeLayer(ShapeId shape, int layer);
    void setShapeTrigger(ShapeId shape, bool trigger);
    /// Replaces position, rotation and size (the def's type stays; its user data stays).
    void setShapeGeometry(ShapeId shape, const ShapeDef& def);
    /// The trigger pairs the shape is in right now (each pair: trigger first).
    std::vector<TriggerEvent> triggerPairsOf(ShapeId shape) const;

    // ---- joints ---------------------------------------------------------------------------

    JointId createJoint(const JointDef& def);
    void destroyJoint(JointId joint);
    bool isValid(JointId joint) const;
    const JointDef* jointDef(JointId joint) const;
    /// Re-attaches the joint to another body (null: the world); the connected anchor is
    /// configured again from the current poses when the def asks for it.
    void setJointConnectedBody(JointId joint, BodyId connected);
    void setJointBreakForce(JointId joint, float force);
    void setJointBreakTorque(JointId joint, float torque);
    /// Replaces motions and limits (bodies and anchors stay as configured).
    void setJointLimits(JointId joint, const JointDef& def);

    // ---- stepping and events --------------------------------------------------------------

    /// Advances the world by dt. Clears and refills the event lists below.
    void step(float dt);
    bool isStepping() const;
    const std::vector<TriggerEvent>& triggerEvents() const;
    const std::vector<ContactEvent>& contactEvents() const;
    const std::vector<JointBreakEvent>& jointBreakEvents() const;

    // ---- queries --------------------------------------------------------------------------

    /// Closest hit along a ray. A ray that starts inside a shape does not hit that shape.
    /// `direction` need not be unit length; a zero direction hits nothing.
    std::optional<PhysicsRayHit> raycast(const Vec3& origin, const Vec3& direction,
                                         float maxDistance = kMaxRayDistance,
                                         uint32_t layerMask = Layers::kDefaultRaycastLayers,
                                         QueryTriggers triggers = QueryTriggers::Ignore) const;
    /// Every shape the ray passes into (one hit each), nearest first.
    std::vector<PhysicsRayHit> raycastAll(const Vec3& origin, const Vec3& direction,
                                          float maxDistance = kMaxRayDistance,
                                          uint32_t layerMask = Layers::kDefaultRaycastLayers,
                                          QueryTriggers triggers = QueryTriggers::Ignore) const;
    /// Closest hit between two points.
    std::optional<PhysicsRayHit> linecast(const Vec3& start, const Vec3& end,
                                          uint32_t layerMask = Layers::kDefaultRaycastLayers,
                                          QueryTriggers triggers = QueryTriggers::Ignore) const;
    /// Shapes touching or inside a sphere, in shape order.
    std::vector<ShapeId> overlapSphere(const Vec3& center, float radius,
                                       uint32_t layerMask = Layers::kAllLayers,
                                       QueryTriggers triggers = QueryTriggers::Ignore) const;
    bool checkSphere(const Vec3& center, float radius, uint32_t layerMask = Layers::kAllLayers,
                     QueryTriggers triggers = QueryTriggers::Ignore) const;

    // ---- characters -----------------------------------------------------------------------

    /// Moves a body with one capsule shape by `delta`, sliding along what it meets (solid,
    /// non-trigger shapes its layer collides with) and stepping over low obstacles. The body is
    /// placed at the result (as setTransform does). Refused for other bodies.
    CharacterMoveResult moveCharacter(BodyId body, const Vec3& delta,
                                      const CharacterMoveDef& def = {});

    // ---- counts ---------------------------------------------------------------------------

    int bodyCount() const;
    int shapeCount() const;
    int jointCount() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace zs
