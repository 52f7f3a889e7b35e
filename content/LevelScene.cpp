/*
 * Loads a level file into a scene in a fixed order: read the text, parse its geometry and its
 * objects, build the level, bake the navigation mesh, then place the objects. The navigation cache
 * folder is kept as an engine service, so every level load on that engine finds the same setting.
 */
#include "content/LevelScene.h"

#include "content/LevelBuilder.h"
#include "engine/core/Log.h"
#include "engine/nav/NavigationSystem.h"
#include "engine/scene/Engine.h"
#include "engine/scene/SceneFile.h"

#include <cctype>
#include <fstream>
#include <memory>
#include <sstream>

namespace zs {

namespace {

// A type of its own, because the engine looks services up by type.
struct LevelNavCacheFolder {
    std::string folder;
};

}  // namespace

void LevelScene::setNavCacheFolder(Engine& engine, std::string folder) {
    engine.setService(std::make_unique<LevelNavCacheFolder>(LevelNavCacheFolder{std::move(folder)}));
}

std::string LevelScene::navCacheFolder(const Engine& engine, const std::string& sceneName) {
    const LevelNavCacheFolder* cache = engine.service<LevelNavCacheFolder>();
    if (!cache || cache->folder.empty() || sceneName.empty()) return {};
    // Scene names are the game's own, but a folder name never gets a separator or a dot path.
    std::string leaf = sceneName;
    // Letters, digits, '_' and '-' stay; "yard 1.b" becomes "yard_1_b".
    for (char& c : leaf)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-') c = '_';
    return cache->folder + "/" + leaf;
}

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
    // Both sections are parsed before the scene is touched, so a failed parse adds nothing to it.
    if (!geometry || !objects) return false;
    if (!geometry->pieces.empty()) {
        LevelBuildResult level = LevelBuilder::build(scene, *geometry);
        const NavBuildReport nav = scene.system<NavigationSystem>().bake(level.navInput, NavSettings{},
                                                                         navCacheFolder(scene.engine(), scene.name()));
        logInfo("Navigation mesh for ", scene.name(), ": ", nav.polygons, " polygons in ", nav.tiles, " tiles");
    }
    // Objects come last, when the level and its navigation mesh already exist.
    objects->build(scene);
    return true;
}

}  // namespace zs
