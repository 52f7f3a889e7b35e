/*
 * Steers an object round its waypoints in the ground plane. start() picks the first target, then
 * each update() either moves on to the next waypoint or turns, steps forward and settles on the
 * ground, with next_ carrying the target between frames.
 */
#include "content/LoopWalker.h"

#include "content/HumanoidClips.h"
#include "engine/anim/Animator.h"
#include "engine/physics/Physics.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Scene.h"

#include <cmath>

namespace zs {

void LoopWalker::describe(TypeBuilder<LoopWalker>& t) {
    t.field("waypoints", &LoopWalker::waypoints);
    t.field("speed", &LoopWalker::speed);
    t.field("turnSpeed", &LoopWalker::turnSpeed);
}

void LoopWalker::start() {
    if (waypoints.empty()) return;
    // Begin at the waypoint nearest to where the walker was placed.
    const Vec3 here = transform().position();
    float best = 1e30f;
    for (size_t i = 0; i < waypoints.size(); ++i) {
        const Vec3 d = waypoints[i] - here;
        // Height is left out and the distance stays squared, which is enough for comparing.
        const float dist = d.x * d.x + d.z * d.z;
        if (dist < best) {
            best = dist;
            next_ = static_cast<int>(i);
        }
    }
}

void LoopWalker::update() {
    auto* anim = getComponent<Animator>();
    if (waypoints.empty() || speed <= 0.f) {
        if (anim) anim->setFloat("Speed", 0.f);
        return;
    }
    const float dt = time().deltaTime();
    Vec3 pos = transform().position();
    Vec3 to = waypoints[next_] - pos;
    to.y = 0.f;
    const float dist = std::sqrt(to.x * to.x + to.z * to.z);
    if (dist < 0.3f) {
        next_ = (next_ + 1) % static_cast<int>(waypoints.size());
        // The index wraps to 0 when the last waypoint is reached, and that counts the lap.
        if (next_ == 0) ++laps_;
        return;
    }
    // Turn toward the waypoint, and slow down while facing well away from it.
    const float heading = std::atan2(to.x, to.z) / kDeg2Rad;
    const float current = transform().eulerAngles().y;
    // Turns the short way, by at most turnSpeed * dt: 3.2 degrees in a 0.02 s frame at 160.
    const float turned = current + Clamp(DeltaAngle(current, heading), -turnSpeed * dt, turnSpeed * dt);
    transform().setRotation(AngleAxis(turned, kVec3Up));
    const float facing = std::cos(DeltaAngle(turned, heading) * kDeg2Rad);
    // Facing 60 degrees off halves the speed; the floor of a quarter keeps the walker moving while
    // it turns.
    const float pace = speed * Clamp(facing, 0.25f, 1.f);
    pos += transform().forward() * (pace * dt);
    pos.y = groundHeight(pos, pos.y);
    transform().setPosition(pos);
    if (anim) {
        anim->setFloat("Speed", pace);
        anim->setFloat("WalkRate", pace / HumanoidClips::kWalkSpeed);
    }
}

float LoopWalker::groundHeight(const Vec3& at, float fallback) const {
    Physics physics(scene());
    // The ray covers 1.5 above the feet to 2.5 below them; a miss keeps the current height.
    if (auto hit = physics.raycast(at + Vec3(0.f, 1.5f, 0.f), kVec3Down, 4.f)) return hit->point.y;
    return fallback;
}

}  // namespace zs
