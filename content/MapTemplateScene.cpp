/*
 * Fills a level scene from its JSON file and then makes the links that the file cannot hold.
 * LevelScene does the building; afterwards the session's LevelManager is looked up and given
 * handles to the sector zones and the sun. Registration adds the camera template and a scene
 * callback, which reads the file only when the scene is built.
 */
#include "content/MapTemplateScene.h"

#include "content/LevelScene.h"
#include "engine/core/ContentDir.h"
#include "engine/core/Log.h"
#include "engine/physics/Layers.h"
#include "engine/render/BloodOverlay.h"
#include "engine/render/Camera.h"
#include "engine/render/Vignette.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Scene.h"
#include "player/CamClippingDistances.h"
#include "session/LevelManager.h"

namespace zs {

std::string MapTemplateScene::path() { return contentPath("scenes/map_template.json").string(); }

// False means only that LevelScene could not build the file. Without a LevelManager the error is
// logged and the result is still true, with zones and sun left unlinked.
bool MapTemplateScene::build(Scene& scene, const std::string& file) {
    if (!LevelScene::build(scene, file)) return false;
    LevelManager* manager = scene.findObjectOfType<LevelManager>(true);
    if (!manager) {
        logError("Level ", scene.name(), " has no LevelManager");
        return true;
    }
    // Zones in sector order: the children of "Zones".
    manager->zones.clear();
    // Child order under "Zones" becomes the index in the list, so reordering those children in the
    // scene file renumbers the sectors.
    if (Object* zones = scene.find("Zones"))
        for (Transform* zone : zones->transform().children()) manager->zones.push_back(zone->object().handle());
    if (Object* sun = scene.findWithTag("MainLight")) manager->theSun = sun->handle();
    return true;
}

void MapTemplateScene::registerScene(Engine& engine) {
    engine.templates().add("level_camera", [](Scene& s) -> Object& {
        Object& o = s.createObject("MainCamera");
        o.setTag(std::string(Camera::kMainCameraTag));
        auto& cam = o.addComponent<Camera>();
        cam.setFieldOfView(45.f);
        cam.setFarClipPlane(260.f);
        // On and at rest; the survivor's aiming eases its intensity.
        o.addComponent<Vignette>().setIntensity(0.f);
        // Clear until the survivor is hurt.
        o.addComponent<BloodOverlay>();
        // Effects, zombie parts and loose limbs drop out before the buildings do.
        auto& clip = o.addComponent<CamClippingDistances>();
        // Gives every layer a slot first, so that the writes by layer number below have an element
        // to land in.
        clip.layerDistances.assign(Layers::kCount, 0.f);
        const Layers& layers = Layers::defaults();
        clip.layerDistances[layers.nameToLayer("TransparentFX")] = 90.f;
        clip.layerDistances[layers.nameToLayer("Water")] = 120.f;
        clip.layerDistances[layers.nameToLayer("noCollision")] = 60.f;
        return o;
    });
    engine.scenes().registerScene(kName, [](Scene& scene) { build(scene, path()); });
}

}  // namespace zs
