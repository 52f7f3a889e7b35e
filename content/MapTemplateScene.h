// The first playable level "map_template" (content/scenes/map_template.json): a street running
// across the view (the level's heading is +z, so the side view looks into the street and the
// survivor moves left and right along it), with a loading dock to climb and drop from, an alley,
// a walled yard, wrecks and cover; three sector zones with their own lights, fires, pick-ups and
// zombie spawn areas; the session object with its spawn points; the sun ("MainLight"), the main
// camera with the vignette and per-layer culling, and the "LocationCenter" marker. The scene
// file places everything; the builder then links the session's zones and sun, which a file
// cannot name.
#pragma once

#include <string>

namespace zs {

class Engine;
class Scene;

class MapTemplateScene {
public:
    static constexpr const char* kName = "map_template";
    static std::string path();
    /// Builds the level into `scene` from `file`; false when the file cannot be read.
    static bool build(Scene& scene, const std::string& file);
    /// Registers "level_camera" and the scene.
    static void registerScene(Engine& engine);
};

}  // namespace zs
