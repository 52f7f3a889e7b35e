/*
 * Keeps one obstacle in the navigation world in step with its object's transform, either as a
 * shape carved from the mesh or as a pinned agent that blocks others. Inserting records the pose
 * used, and the per-frame sync compares against that pose to decide whether to do nothing, slide
 * the blocker or erase and insert again.
 */
#include "engine/nav/NavObstacle.h"

#include "engine/nav/NavigationSystem.h"
#include "engine/scene/Object.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"

#include <algorithm>

namespace zs {

void NavObstacle::onEnable() {
    scene().system<NavigationSystem>().add(*this);
    insert();
}

void NavObstacle::onDisable() {
    erase();
    if (NavigationSystem* s = scene().findSystem<NavigationSystem>()) s->remove(*this);
}

NavWorld* NavObstacle::world() const {
    NavigationSystem* s = scene().findSystem<NavigationSystem>();
    return s ? &s->world() : nullptr;
}

void NavObstacle::insert() {
    NavWorld* w = world();
    dirty_ = false;
    if (!w) return;
    Transform& t = transform();
    const Vec3 scale = t.lossyScale();
    placedAt_ = t.position();
    placedRot_ = t.rotation();
    const Vec3 c = t.transformPoint(center_);
    const float yaw = t.eulerAngles().y;
    float footprint = 0.f;
    if (shape_ == Shape::Box) {
        // Absolute scale keeps the extents positive on a mirrored object.
        const Vec3 half = size_ * 0.5f * glm::abs(scale);
        footprint = std::max(half.x, half.z);
        if (carving_) carved_ = w->addBoxObstacle(c, half, yaw);
    } else {
        const float r = radius_ * std::max(std::abs(scale.x), std::abs(scale.z));
        const float h = height_ * std::abs(scale.y);
        footprint = r;
        // The cylinder is given by its base, so the centre drops by half the height: centre y 1
        // with height 2 stands at y 0.
        if (carving_) carved_ = w->addCylinderObstacle(c - Vec3(0.f, h * 0.5f, 0.f), r, h);
    }
    // A blocker is a circle, so a box uses its larger half side: 4 by 1 at unit scale gives radius
    // 2. The search distance grows with the footprint but is at least 2.
    if (!carving_) {
        NavAgentParams p;
        p.radius = footprint;
        p.height = shape_ == Shape::Box ? size_.y * std::abs(scale.y) : height_ * std::abs(scale.y);
        p.pinned = true;
        blocker_ = w->addAgent(c, p, std::max(2.f, footprint));
    }
}

void NavObstacle::erase() {
    if (NavWorld* w = world()) {
        if (carved_) w->removeObstacle(carved_);
        if (blocker_ >= 0) w->removeAgent(blocker_);
    }
    carved_ = 0;
    blocker_ = -1;
}

// The old ids are cleared without removing them, since in the rebuilt world they could name
// something else.
void NavObstacle::placeAgain() {
    carved_ = 0;  // the old mesh took its obstacles with it
    blocker_ = -1;
    insert();
}

void NavObstacle::sync() {
    Transform& t = transform();
    // Measured from the last applied pose, so slow drift adds up: at 0.04 per frame with a
    // threshold of 0.1, the third frame triggers.
    const bool moved = Distance(t.position(), placedAt_) > moveThreshold_ ||
                       Angle(t.rotation(), placedRot_) > 1.f;
    if (!dirty_ && !moved) return;
    if (!dirty_ && !carving_ && blocker_ >= 0) {
        if (NavWorld* w = world()) w->moveAgent(blocker_, t.transformPoint(center_));
        placedAt_ = t.position();
        placedRot_ = t.rotation();
        return;
    }
    // Erasing goes by the stored ids, not by the carving flag, so switching modes still removes
    // the old form.
    erase();
    insert();
}

void NavObstacle::describe(TypeBuilder<NavObstacle>& t) {
    t.field("shape", &NavObstacle::shape_);
    t.field("center", &NavObstacle::center_);
    t.field("size", &NavObstacle::size_);
    t.field("radius", &NavObstacle::radius_);
    t.field("height", &NavObstacle::height_);
    t.field("carving", &NavObstacle::carving_);
    t.field("carvingMoveThreshold", &NavObstacle::moveThreshold_);
}

}  // namespace zs
