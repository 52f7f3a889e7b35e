// A per-scene service called by the frame loop in phase order (physics world, animation, the
// scene's render list). Get one with scene.system<T>(); T is built from Scene& on first use.
#pragma once

namespace zs {

class Object;
class Scene;

class SceneSystem {
public:
    explicit SceneSystem(Scene& scene) : scene_(scene) {}
    virtual ~SceneSystem() = default;
    SceneSystem(const SceneSystem&) = delete;
    SceneSystem& operator=(const SceneSystem&) = delete;

    /// After each fixed step's fixed updates, with the fixed step's scaled seconds. Physics
    /// steps here and then delivers trigger and collision hooks.
    virtual void fixedStep(float dt) {}
    /// After the late updates, with the frame's scaled seconds (root motion, IK pass).
    virtual void animate(float dt) {}
    /// In the render phase, after animation and before the end-of-frame routines.
    virtual void render() {}
    /// An object of this scene is about to be freed (its components already had onDestroy).
    /// Drop anything kept for it.
    virtual void onObjectDestroyed(Object& object) {}
    /// Systems run in ascending order within each phase (then in creation order).
    virtual int order() const { return 0; }

    Scene& scene() const { return scene_; }

private:
    Scene& scene_;
};

}  // namespace zs
