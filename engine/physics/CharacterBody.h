// The survivors' body: an upright capsule moved by code and by animation root motion through
// move(), sliding along walls, stepping over low obstacles, held up by floors and pulled down by
// gravity each fixed step. It is a collider too (rays, triggers and other bodies see it) with a
// kinematic body of its own; it moves its object, so nothing else should.
#pragma once

#include "engine/anim/RootMotionReceiver.h"
#include "engine/physics/Collider.h"

namespace zs {

/// What the last move touched.
struct CollisionFlags {
    bool below = false;
    bool sides = false;
    bool above = false;
};

class CharacterBody : public Collider, public RootMotionReceiver {
public:
    /// Fields "radius", "height", "slopeLimit", "stepOffset", "skinWidth", "useGravity".
    static void describe(TypeBuilder<CharacterBody>& t);

    void onEnable() override;
    void onDisable() override;

    /// Moves by `delta` (world units) at once, sliding; the object follows.
    CollisionFlags move(const Vec3& delta);
    /// The animator's root motion goes through move(), so it is swept against the world.
    void applyRootMotion(const Vec3& deltaPosition, const Quat&) override { move(deltaPosition); }
    /// Ground was touched by the last move (gravity's included).
    bool isGrounded() const { return grounded_; }
    /// Velocity the body actually moved with over the last fixed step.
    Vec3 velocity() const { return velocity_; }
    /// Walking velocity (world units per second) applied every fixed step until changed.
    void setWalkVelocity(const Vec3& v) { walkVelocity_ = v; }
    const Vec3& walkVelocity() const { return walkVelocity_; }
    /// Current speed along world up (negative when falling).
    float verticalSpeed() const { return verticalSpeed_; }
    bool useGravity() const { return useGravity_; }
    void setUseGravity(bool on) { useGravity_ = on; }
    void setVerticalSpeed(float v) { verticalSpeed_ = v; }

    float radius() const { return radius_; }
    void setRadius(float r);
    float height() const { return height_; }
    void setHeight(float h);
    float slopeLimit = 45.f;  ///< degrees
    float stepOffset = 0.3f;
    float skinWidth = 0.02f;

    ShapeDef shapeDef(const Vec3& scale) const override;
    bool ownsBody() const override { return true; }

    /// Internal, for PhysicsSystem: walking and gravity of one fixed step.
    void fixedStepMove(float dt);

private:
    float radius_ = 0.5f;
    float height_ = 2.f;
    bool useGravity_ = true;
    bool grounded_ = false;
    float verticalSpeed_ = 0.f;
    Vec3 walkVelocity_{0.f};
    Vec3 velocity_{0.f};
};

}  // namespace zs
