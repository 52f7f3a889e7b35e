/*
 * Drives navigation for a scene: it owns the navigation world and keeps lists of handles to the
 * enabled agents and obstacles. Each frame obstacles sync first, agents then hand over their
 * speeds and outside moves, the world advances, and agents read the results back. Baking replaces
 * the world's contents, after which the registered components insert themselves again.
 */
#include "engine/nav/NavigationSystem.h"

#include "engine/core/Log.h"
#include "engine/nav/NavAgent.h"
#include "engine/nav/NavObstacle.h"

#include <algorithm>

namespace zs {

namespace {

template <typename T>
void addUnique(std::vector<Handle<T>>& list, T& item) {
    // Adding an item twice keeps one entry, so it is updated once per pass.
    Handle<T> h(&item);
    if (std::find(list.begin(), list.end(), h) == list.end()) list.push_back(h);
}

template <typename T>
void removeItem(std::vector<Handle<T>>& list, T& item) {
    // Blanking the slot instead of erasing it keeps indices valid when a component is disabled
    // during a pass.
    auto it = std::find(list.begin(), list.end(), Handle<T>(&item));
    if (it != list.end()) *it = Handle<T>();  // a hole; compacted after the next pass
}

template <typename T>
void compact(std::vector<Handle<T>>& list) {
    std::erase_if(list, [](const Handle<T>& h) { return h.get() == nullptr; });
}

}  // namespace

NavigationSystem::NavigationSystem(Scene& scene) : SceneSystem(scene) {}
NavigationSystem::~NavigationSystem() = default;

NavBuildReport NavigationSystem::bake(const NavBuildInput& input, const NavSettings& settings,
                                      const std::string& cacheFolder) {
    NavBuildReport r = world_.build(input, settings, cacheFolder);
    // One warning covers all agents until the next bake, which may leave a different set off the
    // mesh.
    warnedOffMesh_ = false;
    for (auto& h : obstacles_)
        if (NavObstacle* o = h.get()) o->placeAgain();
    for (auto& h : agents_)
        if (NavAgent* a = h.get()) a->placeAgain();
    return r;
}

void NavigationSystem::warnOffMesh(const std::string& objectName) {
    if (warnedOffMesh_) return;
    warnedOffMesh_ = true;
    logWarning("NavAgent on \"", objectName, "\" found no navigation mesh under it and stays put",
               world_.empty() ? " (the scene has no navigation mesh)" : "");
}

void NavigationSystem::add(NavAgent& agent) { addUnique(agents_, agent); }
void NavigationSystem::remove(NavAgent& agent) { removeItem(agents_, agent); }
void NavigationSystem::add(NavObstacle& obstacle) { addUnique(obstacles_, obstacle); }
void NavigationSystem::remove(NavObstacle& obstacle) { removeItem(obstacles_, obstacle); }

void NavigationSystem::animate(float dt) {
    compact(obstacles_);
    compact(agents_);
    // The count is fixed up front and slots are reached by index, so an obstacle added during the
    // loop may reallocate the list without harm and waits for the next frame.
    for (size_t i = 0, n = obstacles_.size(); i < n; ++i)
        if (NavObstacle* o = obstacles_[i].get()) o->sync();
    for (size_t i = 0, n = agents_.size(); i < n; ++i)
        if (NavAgent* a = agents_[i].get()) a->beforeCrowd(dt);
    world_.update(dt);
    for (size_t i = 0, n = agents_.size(); i < n; ++i)
        if (NavAgent* a = agents_[i].get()) a->afterCrowd(dt);
}

}  // namespace zs
