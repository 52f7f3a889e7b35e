// The demo scene "demo" (content/scenes/demo.json): a small yard of the content kit's pieces
// under the sun, a survivor walking a loop round a campfire, a zombie muttering by a wall,
// weapons and pick-ups laid out, the demo UI, ambient music and an orbit camera on WASD and
// mouse. This file registers the templates the scene file places.
#pragma once

#include <string>

namespace zs {

class Engine;

class DemoScene {
public:
    static constexpr const char* kName = "demo";
    /// Path of the scene file in the source tree.
    static std::string path();
    /// Registers the demo's templates ("sun", "demo_camera", "demo_walker", "demo_zombie",
    /// "demo_ui", "demo_music") and the scene itself.
    static void registerScene(Engine& engine);
};

}  // namespace zs
