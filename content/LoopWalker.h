// Walks its object round a loop of waypoints at a steady pace, turning smoothly into each new
// leg and keeping its feet on the ground below (ramps included); tells the Animator how fast it
// goes ("Speed", and "WalkRate" so the stride matches the ground speed).
#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/TypeBuilder.h"

#include <vector>

namespace zs {

class LoopWalker : public Component {
public:
    /// Fields "waypoints", "speed", "turnSpeed".
    static void describe(TypeBuilder<LoopWalker>& t);
    void start() override;
    void update() override;

    /// World points visited in order, then again from the first (y is found on the ground).
    std::vector<Vec3> waypoints;
    float speed = 1.4f;
    /// Degrees per second.
    float turnSpeed = 160.f;

    int nextWaypoint() const { return next_; }
    /// Whole loops completed.
    int laps() const { return laps_; }

private:
    float groundHeight(const Vec3& at, float fallback) const;
    int next_ = 0;
    int laps_ = 0;
};

}  // namespace zs
