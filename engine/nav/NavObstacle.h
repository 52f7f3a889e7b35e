// An obstacle on the navigation mesh: a box or an upright capsule around its object. Carving
// cuts it out of the mesh, so paths go round it; without carving it stays in the mesh and agents
// steer round it locally. Removing or disabling the component removes the obstacle.
#pragma once

#include "engine/nav/NavWorld.h"
#include "engine/scene/Component.h"
#include "engine/scene/TypeBuilder.h"

namespace zs {

class NavObstacle : public Component {
public:
    enum class Shape { Box = 0, Capsule = 1 };

    /// Fields "shape" (0 box, 1 capsule), "center", "size" (box), "radius", "height"
    /// (capsule), "carving", "carvingMoveThreshold".
    static void describe(TypeBuilder<NavObstacle>& t);

    void onEnable() override;
    void onDisable() override;

    Shape shape() const { return shape_; }
    void setShape(Shape s) { shape_ = s, dirty_ = true; }
    /// In the object's own axes.
    const Vec3& center() const { return center_; }
    void setCenter(const Vec3& c) { center_ = c, dirty_ = true; }
    const Vec3& size() const { return size_; }
    void setSize(const Vec3& s) { size_ = s, dirty_ = true; }
    float radius() const { return radius_; }
    void setRadius(float r) { radius_ = r, dirty_ = true; }
    float height() const { return height_; }
    void setHeight(float h) { height_ = h, dirty_ = true; }
    bool carving() const { return carving_; }
    void setCarving(bool on) { carving_ = on, dirty_ = true; }
    /// A carving obstacle is cut again after moving this far.
    float carvingMoveThreshold() const { return moveThreshold_; }
    void setCarvingMoveThreshold(float m) { moveThreshold_ = m; }

    /// NavigationSystem hooks.
    void sync();
    void placeAgain();

private:
    NavWorld* world() const;
    void insert();
    void erase();

    NavWorld::ObstacleId carved_ = 0;
    NavWorld::AgentId blocker_ = -1;
    Vec3 placedAt_ = kVec3Zero;
    Quat placedRot_ = kQuatIdentity;
    bool dirty_ = false;

    Shape shape_ = Shape::Box;
    Vec3 center_ = kVec3Zero;
    Vec3 size_ = kVec3One;
    float radius_ = 0.5f;
    float height_ = 2.f;
    bool carving_ = false;
    float moveThreshold_ = 0.1f;
};

}  // namespace zs
