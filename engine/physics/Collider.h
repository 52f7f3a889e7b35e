// Base of the shapes an object collides with: box, sphere, capsule, mesh and the character body.
// A collider belongs to the nearest enabled RigidBody on its object or its ancestors (moving with
// it), or to a static body of its own. It sits on its object's layer (a layer change reaches the
// world at the next fixed step); a trigger reports overlaps (onTriggerEnter/Stay/Exit on both
// objects and on the objects carrying their bodies) instead of colliding.
//
// Disabling a collider, or deactivating or destroying its object, while it overlaps triggers
// sends onTriggerExit once to the other side, at once; the collider's own side hears nothing.
#pragma once

#include "engine/physics/PhysicsTypes.h"
#include "engine/scene/Component.h"

#include <cstdint>

namespace zs {

class PhysicsSystem;
class RigidBody;

class Collider : public Component {
public:
    /// Fields "isTrigger" and "center".
    static void describe(TypeBuilder<Collider>& t);
    /// Leaves the world quietly if still in it (the hooks normally took it out already).
    ~Collider() override;

    void onEnable() override;
    void onDisable() override;

    bool isTrigger() const { return isTrigger_; }
    /// Switches between trigger and solid at run time; current overlaps end without events.
    void setTrigger(bool trigger);
    /// Centre of the shape in the object's frame (scaled with the object).
    const Vec3& center() const { return center_; }
    void setCenter(const Vec3& c);
    /// The body this collider moves with, nullptr for static geometry.
    RigidBody* attachedRigidbody() const;
    /// Whether the collider is in the physics world now (enabled on an active object).
    bool isInWorld() const { return static_cast<bool>(shape_); }

    /// Internal, for PhysicsSystem: the shape's type and size for the object's scale now
    /// (centre and rotation are filled in by the system).
    virtual ShapeDef shapeDef(const Vec3& scale) const = 0;
    /// Internal: true for colliders that keep their own kinematic body (the character body).
    virtual bool ownsBody() const { return false; }

protected:
    /// Re-creates the shape after a size change (nothing while not in the world).
    void refreshShape();

    bool isTrigger_ = false;
    Vec3 center_{0.f};

private:
    friend class PhysicsSystem;

    // Kept by PhysicsSystem.
    ShapeId shape_;
    BodyId ownBody_;          // static (or character) body made for this collider alone
    Handle<RigidBody> body_;  // the rigid body it is attached to, if any
    int layer_ = 0;
    uint64_t version_ = 0;    // transform version the shape was placed for
};

}  // namespace zs
