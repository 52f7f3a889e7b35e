#include "content/CampaignScenes.h"

#include "content/MapTemplateScene.h"
#include "engine/core/ContentDir.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Scene.h"

namespace zs {

std::string CampaignScenes::path(std::string_view map) {
    return contentPath("scenes/" + std::string(map) + ".json").string();
}

void CampaignScenes::registerScenes(Engine& engine) {
    // The file is found when the level loads, wherever the content folder is by then.
    for (const Map& map : kMaps)
        engine.scenes().registerScene(std::string(map.name),
                                      [name = map.name](Scene& scene) { MapTemplateScene::build(scene, path(name)); });
}

}  // namespace zs
