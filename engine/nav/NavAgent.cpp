#include "engine/nav/NavAgent.h"

#include "engine/nav/NavigationSystem.h"
#include "engine/scene/Object.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"

#include <cmath>
#include <limits>

namespace zs {

namespace {

constexpr float kArriveEpsilon = 0.05f;   // metres: "there" for a zero stopping distance
constexpr float kMovedEpsilon = 1e-4f;    // metres: someone else moved the object
constexpr float kStuckSeconds = 1.f;      // no headway this long: re-path
constexpr float kSettleSeconds = 0.25f;   // no headway this long within a radius: arrived
constexpr float kProgress = 0.02f;        // metres that count as headway

}  // namespace

// ---- hooks ------------------------------------------------------------------------------------

void NavAgent::onEnable() {
    scene().system<NavigationSystem>().add(*this);
    place();
}

void NavAgent::onDisable() {
    if (NavWorld* w = world(); w && id_ >= 0) w->removeAgent(id_);
    id_ = -1;
    if (NavigationSystem* s = scene().findSystem<NavigationSystem>()) s->remove(*this);
}

// ---- placement --------------------------------------------------------------------------------

NavWorld* NavAgent::world() const {
    NavigationSystem* s = scene().findSystem<NavigationSystem>();
    return s ? &s->world() : nullptr;
}

NavAgentParams NavAgent::params() const {
    NavAgentParams p;
    p.radius = radius_;
    p.height = height_;
    p.maxSpeed = speed_;
    p.maxAcceleration = acceleration_;
    p.avoidance = obstacleAvoidance_;
    return p;
}

void NavAgent::place() {
    NavWorld* w = world();
    id_ = w ? w->addAgent(transform().position(), params()) : -1;
    appliedSpeed_ = speed_;
    dirty_ = false;
    if (id_ < 0) {
        scene().system<NavigationSystem>().warnOffMesh(object().name());
        status_ = NavPathStatus::Invalid;
        return;
    }
    const Vec3 p = w->agentState(id_).position;
    if (updatePosition_) transform().setPosition(p);
    written_ = p;
    if (hasDestination_ && !arrived_) request();
}

void NavAgent::placeAgain() {
    id_ = -1;  // the old crowd is gone with the old mesh
    place();
}

bool NavAgent::warp(const Vec3& position) {
    NavWorld* w = world();
    if (!w || id_ < 0) return false;
    Vec3 snapped;
    if (!w->samplePosition(position, 2.f, snapped)) return false;
    w->removeAgent(id_);
    id_ = w->addAgent(snapped, params());
    if (id_ < 0) return false;
    if (updatePosition_) transform().setPosition(snapped);
    written_ = snapped;
    if (hasDestination_ && !arrived_) request();
    return true;
}

// ---- moving -----------------------------------------------------------------------------------

bool NavAgent::request() {
    NavWorld* w = world();
    stallTime_ = 0.f;
    bestLeft_ = std::numeric_limits<float>::infinity();
    if (w) meshVersion_ = w->meshVersion();
    if (stopped_) return true;  // asked for again on resume
    if (w && id_ >= 0 && w->requestMove(id_, destination_)) return true;
    status_ = NavPathStatus::Invalid;
    return false;
}

bool NavAgent::setDestination(const Vec3& target) {
    destination_ = target;
    hasDestination_ = true;
    arrived_ = false;
    NavWorld* w = world();
    Vec3 snapped;
    if (!w || id_ < 0 || !w->samplePosition(target, 4.f, snapped)) {
        status_ = NavPathStatus::Invalid;
        hasDestination_ = false;
        if (w && id_ >= 0) w->resetMove(id_);
        return false;
    }
    return request();
}

void NavAgent::resetPath() {
    hasDestination_ = false;
    arrived_ = false;
    if (NavWorld* w = world(); w && id_ >= 0) w->resetMove(id_);
}

void NavAgent::setIsStopped(bool stopped) {
    if (stopped == stopped_) return;
    stopped_ = stopped;
    NavWorld* w = world();
    if (!w || id_ < 0) return;
    if (stopped) w->resetMove(id_);
    else if (hasDestination_ && !arrived_) request();
}

// ---- state ------------------------------------------------------------------------------------

bool NavAgent::pathPending() const {
    NavWorld* w = world();
    return w && id_ >= 0 && hasDestination_ && w->agentState(id_).pathPending;
}

bool NavAgent::hasPath() const {
    if (!hasDestination_ || id_ < 0) return false;
    if (arrived_) return true;
    NavAgentState s = world()->agentState(id_);
    return s.hasTarget && !s.pathPending;
}

float NavAgent::remainingDistance() const {
    if (!hasDestination_ || id_ < 0) return 0.f;
    if (arrived_) return Distance(nextPosition(), pathEnd_);
    if (pathPending()) return std::numeric_limits<float>::infinity();
    return world()->remainingDistance(id_);
}

Vec3 NavAgent::steeringTarget() const {
    return id_ >= 0 ? world()->agentState(id_).steeringTarget : transform().position();
}
Vec3 NavAgent::velocity() const { return id_ >= 0 ? world()->agentState(id_).velocity : kVec3Zero; }
Vec3 NavAgent::desiredVelocity() const {
    return id_ >= 0 ? world()->agentState(id_).desiredVelocity : kVec3Zero;
}
Vec3 NavAgent::nextPosition() const {
    return id_ >= 0 ? world()->agentState(id_).position : transform().position();
}

// ---- per frame --------------------------------------------------------------------------------

void NavAgent::beforeCrowd(float dt) {
    NavWorld* w = world();
    if (!w || id_ < 0) return;
    // The object was moved by someone else (root motion, a script): follow along the mesh.
    if (updatePosition_) {
        const Vec3 p = transform().position();
        if (SqrMagnitude(p - written_) > kMovedEpsilon * kMovedEpsilon) written_ = w->moveAgent(id_, p);
    }
    float wanted = speed_;
    if (autoBraking_ && hasDestination_ && !arrived_ && !stopped_) {
        // Brake so that full deceleration ends at the stopping point.
        const float brakeDistance = speed_ * speed_ / (2.f * std::max(acceleration_, 0.01f));
        const float left = w->remainingDistance(id_, stoppingDistance_ + brakeDistance) - stoppingDistance_;
        if (left < brakeDistance)
            wanted = std::max(std::sqrt(2.f * acceleration_ * std::max(left, 0.f)), 0.25f);
    }
    if (dirty_ || std::fabs(wanted - appliedSpeed_) > 0.01f) {
        NavAgentParams p = params();
        p.maxSpeed = wanted;
        w->setAgentParams(id_, p);
        appliedSpeed_ = wanted;
        dirty_ = false;
    }
}

void NavAgent::afterCrowd(float dt) {
    NavWorld* w = world();
    if (!w || id_ < 0) return;
    const NavAgentState s = w->agentState(id_);
    if (updatePosition_) {
        transform().setPosition(s.position);
        written_ = s.position;
    }
    if (updateRotation_) {
        const Vec3 flat{s.velocity.x, 0.f, s.velocity.z};
        if (SqrMagnitude(flat) > 0.01f) {
            const Quat want = LookRotation(flat, kVec3Up);
            transform().setRotation(RotateTowards(transform().rotation(), want, angularSpeed_ * dt));
        }
    }
    if (!hasDestination_ || stopped_) return;
    if (w->meshVersion() != meshVersion_) {
        // The mesh changed under the path (an obstacle came or went): plan again, also from the
        // end of a partial path that may now lead further.
        if (!arrived_ || status_ == NavPathStatus::Partial) {
            arrived_ = false;
            request();
            return;
        }
        meshVersion_ = w->meshVersion();
    }
    if (arrived_) return;
    if (s.failed) {
        status_ = NavPathStatus::Invalid;
        return;
    }
    if (s.pathPending || !s.hasTarget) return;
    status_ = s.partial ? NavPathStatus::Partial : NavPathStatus::Complete;
    pathEnd_ = s.target;
    const float stopAt = std::max(stoppingDistance_, kArriveEpsilon);
    const float left = w->remainingDistance(id_, std::max(stopAt, 2.f * radius_) + 0.01f);
    if (left <= stopAt) return arrive();
    // Progress toward the end, not speed, tells a blocked agent: one sliding along a wall
    // moves but gets no closer.
    if (left < bestLeft_ - std::min(kProgress, 0.2f * bestLeft_)) {
        bestLeft_ = left;
        stallTime_ = 0.f;
        return;
    }
    stallTime_ += dt;
    // Avoidance keeps the agent's circle off the mesh edge, so an end on the edge (a partial
    // path's, or one beside a wall) is as close as it gets within a radius.
    if (stallTime_ > kSettleSeconds && left <= radius_) return arrive();
    if (stallTime_ > kStuckSeconds) {
        if (left <= 2.f * radius_ + stoppingDistance_) return arrive();
        request();  // blocked by others or a stale corridor: plan again
    }
}

void NavAgent::arrive() {
    arrived_ = true;
    if (NavWorld* w = world(); w && id_ >= 0) w->resetMove(id_);
}

// ---- registration -----------------------------------------------------------------------------

void NavAgent::describe(TypeBuilder<NavAgent>& t) {
    t.field("speed", &NavAgent::speed_);
    t.field("angularSpeed", &NavAgent::angularSpeed_);
    t.field("acceleration", &NavAgent::acceleration_);
    t.field("stoppingDistance", &NavAgent::stoppingDistance_);
    t.field("autoBraking", &NavAgent::autoBraking_);
    t.field("radius", &NavAgent::radius_);
    t.field("height", &NavAgent::height_);
    t.field("updatePosition", &NavAgent::updatePosition_);
    t.field("updateRotation", &NavAgent::updateRotation_);
    t.field("obstacleAvoidance", &NavAgent::obstacleAvoidance_);
}

}  // namespace zs
