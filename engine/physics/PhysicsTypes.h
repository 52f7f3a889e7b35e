// The small value types of the physics facade: handles, definition structs with their defaults,
// query results and the events a step leaves behind. No physics library type appears here.
#pragma once

#include "engine/core/Math.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

namespace zs {

/// A handle into one PhysicsWorld: slot index plus generation. Zero generation is null; a handle
/// to a destroyed item never resolves to a later item that reuses the slot.
template <typename Tag>
struct PhysicsId {
    uint32_t index = 0;
    uint32_t generation = 0;

    explicit operator bool() const { return generation != 0; }
    friend bool operator==(PhysicsId a, PhysicsId b) = default;
    friend auto operator<=>(PhysicsId a, PhysicsId b) = default;
};

struct BodyTag;
struct ShapeTag;
struct JointTag;
/// A body: static, kinematic or dynamic; carries shapes.
using BodyId = PhysicsId<BodyTag>;
/// A shape (collider) attached to a body.
using ShapeId = PhysicsId<ShapeTag>;
/// A joint between a body and another body or the world.
using JointId = PhysicsId<JointTag>;

enum class BodyType { Static, Kinematic, Dynamic };

/// How a force value is applied: Force (mass × distance / time², over the step), Acceleration
/// (ignores mass, over the step), Impulse (mass × distance / time, at once), VelocityChange
/// (ignores mass, at once).
enum class ForceMode { Force, Acceleration, Impulse, VelocityChange };

/// Whether queries see trigger shapes. Triggers are ignored unless a query asks for them.
enum class QueryTriggers { Ignore, Collide };

enum class ShapeType { Box, Sphere, Capsule, Mesh };

/// Degrees of freedom of a joint axis.
enum class JointMotion { Locked, Limited, Free };

/// Triangle soup for static level geometry. Shared so one mesh can back many shapes. A triangle
/// (a, b, c) faces along (b − a) × (c − a) (clockwise seen from the front); rays hit front faces.
struct PhysicsMesh {
    std::vector<Vec3> vertices;
    std::vector<uint32_t> indices;  ///< three per triangle
};

/// Settings of a new body; the defaults are those of a fresh rigid body component.
struct BodyDef {
    BodyType type = BodyType::Static;
    Vec3 position{0.f};
    Quat rotation = kQuatIdentity;
    float mass = 1.f;                ///< kg; used when dynamic; must be > 0
    float drag = 0.f;                ///< linear damping per second (v *= 1 - drag·dt)
    float angularDrag = 0.05f;       ///< angular damping per second
    float maxAngularVelocity = 7.f;  ///< rad/s, applied before each step
    bool useGravity = true;
    bool freezeRotation = false;     ///< dynamic body keeps its rotation (characters, props)
    Vec3 linearVelocity{0.f};
    uint64_t userData = 0;           ///< owner's tag, returned with events
};

/// Settings of a new shape. Sizes are in world units (callers apply their object scale).
struct ShapeDef {
    ShapeType type = ShapeType::Box;
    Vec3 center{0.f};                ///< position in the body's frame
    Quat rotation = kQuatIdentity;   ///< rotation in the body's frame
    Vec3 halfExtents{0.5f};          ///< box
    float radius = 0.5f;             ///< sphere, capsule
    float height = 2.f;              ///< capsule: total height including both caps
    int direction = 1;               ///< capsule axis in the shape frame: 0 x, 1 y, 2 z
    std::shared_ptr<const PhysicsMesh> mesh;  ///< mesh shapes (static or kinematic bodies only)
    Vec3 meshScale{1.f};
    bool trigger = false;            ///< reports overlaps instead of colliding
    int layer = 0;                   ///< 0..31
    uint64_t userData = 0;
};

/// A configurable joint. Anchors are in the bodies' frames (the frame of the body's position and
/// rotation, not the centre of mass). Without a connected body the joint holds to the world.
/// Angular axes that are not locked turn against a small friction (0.5 N·m), so chains settle.
struct JointDef {
    BodyId body;
    BodyId connectedBody;                ///< null: the world
    Vec3 anchor{0.f};                    ///< in `body`'s frame
    Vec3 axis{1.f, 0.f, 0.f};            ///< joint x axis in `body`'s frame
    Vec3 secondaryAxis{0.f, 1.f, 0.f};   ///< joint y axis in `body`'s frame
    bool autoConfigureConnectedAnchor = true;  ///< connected anchor = where `anchor` is now
    Vec3 connectedAnchor{0.f};           ///< in the connected body's frame, or world
    JointMotion xMotion = JointMotion::Free, yMotion = JointMotion::Free,
                zMotion = JointMotion::Free;
    JointMotion angularXMotion = JointMotion::Free, angularYMotion = JointMotion::Free,
                angularZMotion = JointMotion::Free;
    float linearLimit = 0.f;             ///< metres from the anchor for limited linear axes
    float lowAngularXLimit = 0.f;        ///< degrees
    float highAngularXLimit = 0.f;       ///< degrees
    float angularYLimit = 0.f;           ///< degrees, symmetric
    float angularZLimit = 0.f;           ///< degrees, symmetric
    float breakForce = std::numeric_limits<float>::infinity();   ///< N
    float breakTorque = std::numeric_limits<float>::infinity();  ///< N·m
    bool enableCollision = false;        ///< the two joined bodies collide with each other
    uint64_t userData = 0;
};

/// One hit of a ray query.
struct PhysicsRayHit {
    Vec3 point{0.f};
    Vec3 normal{0.f};
    float distance = 0.f;
    ShapeId shape;
    BodyId body;
    uint64_t userData = 0;  ///< the shape's
};

/// One contact point between two shapes; the normal points from the second shape to the first.
struct PhysicsContactPoint {
    Vec3 point{0.f};
    Vec3 normal{0.f};
    float separation = 0.f;
};

enum class PairPhase { Enter, Stay, Exit };

/// A trigger overlap change, found in a step. `trigger` is the trigger shape (the first of two
/// when both are triggers).
struct TriggerEvent {
    PairPhase phase = PairPhase::Enter;
    ShapeId trigger;
    ShapeId other;
};

/// A solid contact that began or ended in a step. Reported when at least one body is dynamic.
struct ContactEvent {
    PairPhase phase = PairPhase::Enter;  ///< Enter or Exit
    ShapeId a;
    ShapeId b;
    Vec3 relativeVelocity{0.f};  ///< velocity of a relative to b at the first contact point
    Vec3 impulse{0.f};           ///< total normal impulse on a in the step
    std::vector<PhysicsContactPoint> points;
};

/// A joint that broke in a step; it is already gone from the world.
struct JointBreakEvent {
    JointId joint;
    uint64_t userData = 0;
    float force = 0.f;   ///< the force (N) that broke it, or the torque (N·m) when that broke it
};

/// Settings of a character move.
struct CharacterMoveDef {
    float skinWidth = 0.02f;   ///< gap kept to surfaces
    float slopeLimit = 45.f;   ///< degrees; steeper surfaces are walls
    float stepOffset = 0.3f;   ///< obstacles up to this high are stepped over
    int maxIterations = 4;     ///< slide iterations
};

/// Result of a character move: where the body ended and what it touched on the way.
struct CharacterMoveResult {
    Vec3 position{0.f};
    bool below = false;  ///< touched walkable ground
    bool sides = false;
    bool above = false;
};

}  // namespace zs
