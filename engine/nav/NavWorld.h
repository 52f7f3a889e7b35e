// The navigation facade: one navigation mesh (built from static geometry or loaded from its
// cache), path queries on it, a crowd of agents steered along it, and obstacles carved into it.
// Agents and obstacles are addressed by ids. Nothing outside engine/nav/detour sees the
// navigation library.
#pragma once

#include "engine/nav/NavBuildInput.h"
#include "engine/nav/NavSettings.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zs {

enum class NavPathStatus { Complete, Partial, Invalid };

/// Agent settings, written through to the crowd.
struct NavAgentParams {
    float radius = 0.5f;
    float height = 2.f;
    float maxSpeed = 3.5f;
    float maxAcceleration = 8.f;
    bool avoidance = true;  ///< steer around other agents and blocking obstacles
    /// Never moves: held where it was placed, a blocking shape that others steer around.
    bool pinned = false;
};

/// What an agent is doing, read once per frame by its component.
struct NavAgentState {
    Vec3 position = kVec3Zero;         ///< on the mesh
    Vec3 velocity = kVec3Zero;
    Vec3 desiredVelocity = kVec3Zero;
    Vec3 steeringTarget = kVec3Zero;   ///< next corner; the position when there is none
    Vec3 target = kVec3Zero;           ///< where the path ends (a partial path ends short)
    bool hasTarget = false;            ///< a move request is active
    bool pathPending = false;          ///< the path is still being searched
    bool partial = false;              ///< the path ends short of the requested point
    bool failed = false;               ///< no path could be found
};

struct NavBuildReport {
    bool ok = false;          ///< a mesh (possibly empty) is in place
    bool fromCache = false;
    bool empty = true;        ///< no walkable polygon
    double seconds = 0.0;
    int tiles = 0;
    int polygons = 0;
    uint64_t key = 0;         ///< hash of geometry and settings; the cache file's name
};

class NavWorld {
public:
    using AgentId = int;           ///< -1: none
    using ObstacleId = uint32_t;   ///< 0: none

    NavWorld();
    ~NavWorld();
    NavWorld(const NavWorld&) = delete;
    NavWorld& operator=(const NavWorld&) = delete;

    /// Builds the mesh from `input`, or loads it from `cacheFolder` when a cache file for the
    /// same geometry and settings is there (an empty folder name: no cache). A damaged cache file
    /// is logged and rebuilt over. Geometry with nothing walkable gives an empty mesh (logged) on
    /// which agents stay put. Removes all agents and obstacles of the previous mesh.
    NavBuildReport build(const NavBuildInput& input, const NavSettings& settings,
                         const std::string& cacheFolder = {});
    /// The key build() would file the mesh under.
    static uint64_t cacheKey(const NavBuildInput& input, const NavSettings& settings);
    static std::string cacheFileName(uint64_t key);
    /// Drops the mesh, agents and obstacles.
    void clear();

    bool empty() const;
    const NavSettings& settings() const;
    int polygonCount() const;

    // ---- queries --------------------------------------------------------------------------
    /// Nearest point on the mesh within `maxDistance` (horizontally and vertically).
    bool samplePosition(const Vec3& position, float maxDistance, Vec3& out) const;
    /// Corner points from `from` to `to` (both snapped to the mesh within a few metres).
    /// Partial: `to` is not reachable and the path ends at the closest reachable point.
    NavPathStatus findPath(const Vec3& from, const Vec3& to, std::vector<Vec3>& corners) const;

    // ---- agents ---------------------------------------------------------------------------
    /// Places an agent at the nearest mesh point within `maxDistance`; -1 when there is none.
    AgentId addAgent(const Vec3& position, const NavAgentParams& params, float maxDistance = 2.f);
    void removeAgent(AgentId id);
    void setAgentParams(AgentId id, const NavAgentParams& params);
    /// Starts a path search toward the mesh point nearest `target`; false when none is near.
    bool requestMove(AgentId id, const Vec3& target);
    /// Stops steering; the agent brakes with its acceleration.
    void resetMove(AgentId id);
    /// Moves the agent along the mesh surface to `position` (small moves made by others, such
    /// as root motion); returns the constrained position.
    Vec3 moveAgent(AgentId id, const Vec3& position);
    NavAgentState agentState(AgentId id) const;
    /// Distance along the path from the agent to its target; 0 without a target. Beyond
    /// `exactBelow` a cheaper lower bound is returned (enough to test "within x metres").
    float remainingDistance(AgentId id, float exactBelow = 1e30f) const;
    int agentCount() const;

    // ---- obstacles ------------------------------------------------------------------------
    // The carved shapes are grown by the mesh's agent radius, so agents' centres keep clear of
    // the obstacle's surface as they keep clear of walls.
    /// Carves an upright cylinder standing on `base`.
    ObstacleId addCylinderObstacle(const Vec3& base, float radius, float height);
    /// Carves a box turned `yawDegrees` about the vertical axis.
    ObstacleId addBoxObstacle(const Vec3& center, const Vec3& halfExtents, float yawDegrees);
    void removeObstacle(ObstacleId id);
    int obstacleCount() const;
    /// False while carving changes are still being rebuilt into the mesh.
    bool obstaclesUpToDate() const;
    /// Rises each time the mesh changes (a build, or carving changes fully applied); agents
    /// re-plan their paths when it does.
    uint32_t meshVersion() const;

    /// One frame: applies obstacle changes, then moves the crowd by `deltaTime`.
    void update(float deltaTime);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace zs
