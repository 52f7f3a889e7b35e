// The menu scene "mainmenu_mob" until the real main menu exists: a camera, a light and a short
// text with the last level's result; Enter plays the level "map_template" again.
#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/TypeBuilder.h"

#include <string>

namespace zs {

class Engine;
class Scene;

class MenuPlaceholder : public Component {
public:
    static constexpr const char* kSceneName = "mainmenu_mob";
    static constexpr const char* kLevelScene = "map_template";

    static void describe(TypeBuilder<MenuPlaceholder>& t);
    void update() override;
    /// The operation the Enter key runs (scripts may call it by name).
    void PlayLevel(int32_t unused);

    /// Registers the scene "mainmenu_mob" on `engine` unless one is registered already.
    static void registerScene(Engine& engine);
    /// The text the menu shows for a level result.
    static std::string caption(int32_t result);

private:
    static void build(Scene& scene);
    bool launched_ = false;
};

}  // namespace zs
