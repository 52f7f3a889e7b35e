// Scenes made from level files: the file's geometry section becomes the level (LevelBuilder)
// with its navigation mesh baked at load (or read from the level's cache under the user data
// folder), then its objects section places the scene objects.
#pragma once

#include <string>

namespace zs {

class Engine;
class Scene;

class LevelScene {
public:
    /// Registers scene `name`, read from `path` each time it loads.
    static void registerFile(Engine& engine, std::string name, std::string path);
    /// Fills `scene` from the level file at `path`; false (and an error line) when the file
    /// cannot be read or is not a scene. Bad entries inside are skipped with their own lines.
    static bool build(Scene& scene, const std::string& path);
    /// Where levels keep their navigation mesh caches: one folder per level under `folder`, a
    /// file per geometry and settings in it. Not set (or empty): every load builds the mesh.
    static void setNavCacheFolder(Engine& engine, std::string folder);
    /// The cache folder of the level scene `sceneName`; empty when none is set.
    static std::string navCacheFolder(const Engine& engine, const std::string& sceneName);
};

}  // namespace zs
