/*
 * Builds the scene shown between two levels and starts the next level from it. build() lays out a
 * camera, a light and a full-screen label whose text caption() makes from the stored level result,
 * then adds this component to the canvas object. From there update() watches the Enter keys, and
 * PlayLevel() puts the location keys in place before it hands over to DirectLaunch.
 */
#include "session/MenuPlaceholder.h"

#include "data/PrefKeys.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/prefs/PrefStore.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Object.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "session/DirectLaunch.h"

namespace zs {

void MenuPlaceholder::describe(TypeBuilder<MenuPlaceholder>& t) {
    t.invokable("PlayLevel", &MenuPlaceholder::PlayLevel);
}

// The sign carries the outcome: 12 gives "Level won: 12 kills per player", -1 gives "Level lost",
// and 0, which build() also passes when there is no preference store, gives "Level left".
std::string MenuPlaceholder::caption(int32_t result) {
    std::string outcome = result > 0 ? "Level won: " + std::to_string(result) + " kills per player"
                          : result < 0 ? "Level lost"
                                       : "Level left";
    return outcome + "\nPress Enter to play " + std::string(kLevelScene);
}

void MenuPlaceholder::update() {
    if (input().getKeyDown("return") || input().getKeyDown("keypad enter")) PlayLevel(0);
}

void MenuPlaceholder::PlayLevel(int32_t) {
    // The flag is not reset in this class, so one instance starts one level and further key
    // presses during the load do nothing.
    if (launched_) return;
    launched_ = true;
    // The real menu stores the chosen map and sector before it loads a level; a first run of
    // this placeholder plays the first sector.
    if (PrefStore* prefs = engine().service<PrefStore>()) {
        // A stored sector of this same level is kept, so playing again stays on it; sector 0 is
        // written only when the keys name another level or hold no sector.
        if (keys::locationName.read(*prefs) != kLevelScene || !prefs->hasKey(keys::locationNum.name)) {
            keys::locationName.write(*prefs, kLevelScene);
            keys::locationNum.write(*prefs, 0);
            prefs->save();
        }
    }
    logInfo("Menu: playing ", kLevelScene);
    DirectLaunch::launch(engine(), kLevelScene);
}

void MenuPlaceholder::registerScene(Engine& engine) {
    if (!engine.scenes().has(kSceneName)) engine.scenes().registerScene(kSceneName, &MenuPlaceholder::build);
}

void MenuPlaceholder::build(Scene& scene) {
    Object& cam = scene.createObject("MenuCamera");
    cam.setTag(std::string(Camera::kMainCameraTag));
    cam.transform().setPosition(Vec3(0.f, 1.6f, -4.f));
    cam.addComponent<Camera>().setBackgroundColor(Color(0.08f, 0.09f, 0.1f, 1.f));

    Object& sun = scene.createObject("MenuLight");
    sun.setTag("MainLight");
    sun.transform().setRotation(Euler(50.f, -30.f, 0.f));
    sun.addComponent<Light>().setShadows(LightShadows::None);

    const PrefStore* prefs = scene.engine().service<PrefStore>();
    const int32_t result = prefs ? keys::currentLocationResult.read(*prefs) : 0;

    Object& canvasObj = scene.createObject("MenuUI");
    canvasObj.addComponent<Canvas>();
    auto& canvasRect = canvasObj.addComponent<RectTransform>();
    canvasRect.anchorMin = {0.f, 0.f};
    canvasRect.anchorMax = {1.f, 1.f};
    Object& label = scene.createObject("MenuText", &canvasObj.transform());
    auto& labelRect = label.addComponent<RectTransform>();
    labelRect.anchorMin = {0.f, 0.f};
    labelRect.anchorMax = {1.f, 1.f};
    auto& text = label.addComponent<Text>();
    text.text = caption(result);
    text.fontSize = 32;
    text.alignment = TextAnchor::MiddleCenter;
    text.color = Color(0.95f, 0.93f, 0.88f, 1.f);
    // The label covers the whole canvas, so as a raycast target it would take the pointer from
    // everything beneath it.
    text.raycastTarget = false;

    canvasObj.addComponent<MenuPlaceholder>();
}

}  // namespace zs
