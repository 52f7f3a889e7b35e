// Runs every active Animator of a scene once per frame, after the late updates: state machines,
// poses, root motion and the IK pass, in the order the animators were enabled.
#pragma once

#include "engine/core/Handle.h"
#include "engine/scene/SceneSystem.h"

#include <vector>

namespace zs {

class Animator;

class AnimationSystem : public SceneSystem {
public:
    explicit AnimationSystem(Scene& scene) : SceneSystem(scene) {}

    void animate(float dt) override;
    /// After navigation (which moves agents' bodies) and before rendering.
    int order() const override { return 10; }

    /// Called by Animator::onEnable / onDisable; safe during animate() (a removed animator is
    /// skipped, an added one joins next frame).
    void add(Animator& animator);
    void remove(Animator& animator);
    int animatorCount() const;

private:
    std::vector<Handle<Animator>> animators_;
    bool running_ = false;
    bool holes_ = false;
};

}  // namespace zs
