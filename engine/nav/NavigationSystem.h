// The scene's navigation: its NavWorld (baked by the level builder at load), and the per-frame
// update of its NavAgent and NavObstacle components, run after the late updates and before
// animation (so animators see where the agents went).
#pragma once

#include "engine/core/Handle.h"
#include "engine/nav/NavWorld.h"
#include "engine/scene/SceneSystem.h"

#include <string>
#include <vector>

namespace zs {

class NavAgent;
class NavObstacle;

class NavigationSystem : public SceneSystem {
public:
    explicit NavigationSystem(Scene& scene);
    ~NavigationSystem() override;

    /// Builds (or loads from `cacheFolder`) the scene's mesh from its static geometry, then
    /// places the enabled agents and obstacles on it again.
    NavBuildReport bake(const NavBuildInput& input, const NavSettings& settings,
                        const std::string& cacheFolder = {});
    NavWorld& world() { return world_; }
    const NavWorld& world() const { return world_; }

    void animate(float dt) override;
    int order() const override { return -10; }

    /// Called by the components' onEnable / onDisable.
    void add(NavAgent& agent);
    void remove(NavAgent& agent);
    void add(NavObstacle& obstacle);
    void remove(NavObstacle& obstacle);
    /// One line per mesh for agents that found no mesh under them.
    void warnOffMesh(const std::string& objectName);

private:
    NavWorld world_;
    std::vector<Handle<NavAgent>> agents_;
    std::vector<Handle<NavObstacle>> obstacles_;
    bool warnedOffMesh_ = false;
};

}  // namespace zs
