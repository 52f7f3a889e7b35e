#include "content/LevelScene.h"

#include "content/LevelBuilder.h"
#include "engine/core/Log.h"
#include "engine/nav/NavigationSystem.h"
#include "engine/scene/Engine.h"
#include "engine/scene/SceneFile.h"

#include <fstream>
#include <sstream>

namespace zs {

void LevelScene::registerFile(Engine& engine, std::string name, std::string path) {
    engine.scenes().registerScene(std::move(name), [path = std::move(path)](Scene& scene) { build(scene, path); });
}

bool LevelScene::build(Scene& scene, const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        logError("Cannot read level file ", path);
        return false;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string text = ss.str();
    auto geometry = LevelGeometry::parse(text, path);
    auto objects = SceneFile::parse(text, path);
    if (!geometry || !objects) return false;
    if (!geometry->pieces.empty()) {
        LevelBuildResult level = LevelBuilder::build(scene, *geometry);
        const NavBuildReport nav = scene.system<NavigationSystem>().bake(level.navInput, NavSettings{});
        logInfo("Navigation mesh for ", scene.name(), ": ", nav.polygons, " polygons in ", nav.tiles, " tiles");
    }
    objects->build(scene);
    return true;
}

}  // namespace zs
