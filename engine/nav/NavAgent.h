// A navigation agent: walks its object along the scene's navigation mesh to a destination,
// steering around other agents. Placed on the mesh when enabled; a disabled agent leaves its
// object where it is. Moved by the NavigationSystem each frame after the late updates.
#pragma once

#include "engine/nav/NavWorld.h"
#include "engine/scene/Component.h"
#include "engine/scene/TypeBuilder.h"

namespace zs {

class NavigationSystem;

class NavAgent : public Component {
public:
    /// Fields "speed", "angularSpeed", "acceleration", "stoppingDistance", "autoBraking",
    /// "radius", "height", "updatePosition", "updateRotation", "obstacleAvoidance".
    static void describe(TypeBuilder<NavAgent>& t);

    void onEnable() override;
    void onDisable() override;

    // ---- moving --------------------------------------------------------------------------
    /// Asks for a path to the mesh point nearest `target`. False (pathStatus Invalid, the agent
    /// stays) when the agent is off the mesh or no mesh point is near the target. An unreachable
    /// target gives a partial path to the closest reachable point.
    bool setDestination(const Vec3& target);
    const Vec3& destination() const { return destination_; }
    /// Forgets the destination and brakes.
    void resetPath();
    /// Stopped agents brake and hold; resuming walks on to the same destination.
    bool isStopped() const { return stopped_; }
    void setIsStopped(bool stopped);
    /// Moves the agent (and, with updatePosition, its object) to the mesh point nearest
    /// `position`; false when there is none.
    bool warp(const Vec3& position);

    // ---- what it does --------------------------------------------------------------------
    bool isOnNavMesh() const { return id_ >= 0; }
    /// A path was found and not reset (also after arriving).
    bool hasPath() const;
    bool pathPending() const;
    NavPathStatus pathStatus() const { return status_; }
    /// Along the path to its end; infinite while the path is pending, 0 without one.
    float remainingDistance() const;
    /// The next corner of the path; the agent's position when there is none.
    Vec3 steeringTarget() const;
    Vec3 velocity() const;
    Vec3 desiredVelocity() const;
    /// Where the simulation has the agent (differs from the object when updatePosition is off).
    Vec3 nextPosition() const;

    // ---- settings (written through at the next update) ----------------------------------
    float speed() const { return speed_; }
    void setSpeed(float v) { speed_ = v, dirty_ = true; }
    /// Degrees per second the object turns toward its walking direction.
    float angularSpeed() const { return angularSpeed_; }
    void setAngularSpeed(float v) { angularSpeed_ = v; }
    float acceleration() const { return acceleration_; }
    void setAcceleration(float v) { acceleration_ = v, dirty_ = true; }
    /// The agent stops this far (along the path) from its destination.
    float stoppingDistance() const { return stoppingDistance_; }
    void setStoppingDistance(float v) { stoppingDistance_ = v; }
    /// Slows down ahead of the stopping point instead of braking only once there.
    bool autoBraking() const { return autoBraking_; }
    void setAutoBraking(bool on) { autoBraking_ = on; }
    float radius() const { return radius_; }
    void setRadius(float v) { radius_ = v, dirty_ = true; }
    float height() const { return height_; }
    void setHeight(float v) { height_ = v, dirty_ = true; }
    /// Whether the agent writes the object's position / turns the object each frame.
    bool updatePosition() const { return updatePosition_; }
    void setUpdatePosition(bool on) { updatePosition_ = on; }
    bool updateRotation() const { return updateRotation_; }
    void setUpdateRotation(bool on) { updateRotation_ = on; }
    /// Steers around the other agents (off: walks its path and lets the crowd overlap).
    bool obstacleAvoidance() const { return obstacleAvoidance_; }
    void setObstacleAvoidance(bool on) { obstacleAvoidance_ = on, dirty_ = true; }

    /// NavigationSystem hooks: before and after the crowd moves.
    void beforeCrowd(float dt);
    void afterCrowd(float dt);
    /// The mesh was rebuilt: place the agent again.
    void placeAgain();

private:
    NavWorld* world() const;
    NavAgentParams params() const;
    void place();
    bool request();
    void arrive();

    NavWorld::AgentId id_ = -1;
    Vec3 destination_ = kVec3Zero;
    Vec3 pathEnd_ = kVec3Zero;
    Vec3 written_ = kVec3Zero;  // where we last put the object
    bool hasDestination_ = false;
    bool arrived_ = false;
    bool stopped_ = false;
    bool dirty_ = false;
    float appliedSpeed_ = -1.f;
    float stallTime_ = 0.f;  // seconds without headway
    float bestLeft_ = 0.f;   // closest the agent got to the end of this path
    uint32_t meshVersion_ = 0;  // of the mesh the path was planned on
    NavPathStatus status_ = NavPathStatus::Invalid;

    float speed_ = 3.5f;
    float angularSpeed_ = 120.f;
    float acceleration_ = 8.f;
    float stoppingDistance_ = 0.f;
    bool autoBraking_ = true;
    float radius_ = 0.5f;
    float height_ = 2.f;
    bool updatePosition_ = true;
    bool updateRotation_ = true;
    bool obstacleAvoidance_ = true;
};

}  // namespace zs
