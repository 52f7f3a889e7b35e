// Moves the boxes of a scene's one-piece skins in the render phase, after animation has moved
// the bones and before the RenderSystem works out what is seen (the skins pose their vertices
// when drawn).
#pragma once

#include "engine/scene/SceneSystem.h"

#include <vector>

namespace zs {

class OnePieceSkin;

class OnePieceSkinSystem final : public SceneSystem {
public:
    explicit OnePieceSkinSystem(Scene& scene) : SceneSystem(scene) {}

    void render() override;
    /// Before the RenderSystem (100).
    int order() const override { return 50; }

    void add(OnePieceSkin& skin);
    void remove(OnePieceSkin& skin);

private:
    std::vector<OnePieceSkin*> skins_;
};

}  // namespace zs
