/*
 * Registers what scenes are built from, in two layers. Component types go into the type registry,
 * which takes no engine, while templates, scenes and the shared look go into the engine passed in.
 * Entries such as the humanoid ones are builders that run later, when a scene asks for them, by
 * which time the types they add and the materials they look up are in place.
 */
#include "content/ContentModule.h"

#include "content/AmbientSound.h"
#include "content/AutoDestroy.h"
#include "content/CampaignScenes.h"
#include "content/ContentLibrary.h"
#include "content/DemoScene.h"
#include "content/EffectTemplates.h"
#include "content/ExplosiveTemplates.h"
#include "content/HumanoidBuilder.h"
#include "content/HumanoidRig.h"
#include "content/IntroScene.h"
#include "content/LevelAtmosphere.h"
#include "content/LoopWalker.h"
#include "content/MainMenuScene.h"
#include "content/MapTemplateScene.h"
#include "content/OnePieceSkin.h"
#include "content/OrbitCameraController.h"
#include "content/PerkTemplates.h"
#include "content/PickupModels.h"
#include "content/PickupTemplates.h"
#include "content/SurvivorAimPose.h"
#include "content/SurvivorTemplate.h"
#include "content/SurvivorWeapons.h"
#include "content/TouchControlsView.h"
#include "content/WeaponModels.h"
#include "content/ZombieClips.h"
#include "content/ZombieTemplates.h"
#include "content/ZoneMarkings.h"
#include "content/ZoneSpawnPoints.h"
#include "engine/physics/RegisterPhysicsTypes.h"
#include "engine/render/RenderTypes.h"
#include "engine/scene/Engine.h"
#include "engine/scene/TypeRegistry.h"
#include "perks/PerksModule.h"
#include "player/PlayerModule.h"
#include "session/SessionModule.h"
#include "weapons/WeaponsModule.h"
#include "zombies/ZombiesModule.h"

namespace zs {

// Needs no engine. It covers this kit's own components plus the render and physics ones, while
// registerContent adds those of the other modules.
void registerContentTypes() {
    // Level files place lights, cameras and renderers by type name.
    registerRenderTypes();
    // Zone volumes in level files are boxes.
    registerPhysicsTypes();
    // A component left out of this list cannot be created from a scene file by its type name.
    TypeRegistry::registerType<AmbientSound>();
    TypeRegistry::registerType<AutoDestroy>();
    TypeRegistry::registerType<HumanoidRig>();
    TypeRegistry::registerType<LevelAtmosphere>();
    TypeRegistry::registerType<LoopWalker>();
    TypeRegistry::registerType<OnePieceSkin>();
    TypeRegistry::registerType<OrbitCameraController>();
    TypeRegistry::registerType<SurvivorAimPose>();
    TypeRegistry::registerType<TouchControlsView>();
    TypeRegistry::registerType<ZombieLocomotion>();
    TypeRegistry::registerType<ZoneMarkings>();
    TypeRegistry::registerType<ZoneSpawnPoints>();
}

void registerContent(Engine& engine) {
    registerContentTypes();
    // The survivor's, the session's and the zombies' components, which the templates and level
    // files use.
    registerPlayerTypes();
    registerSessionTypes();
    registerZombieTypes();
    registerWeaponTypes();
    registerPerkTypes();
    // The result is dropped: the call is made so that the library exists as a service before a
    // template asks for a material.
    ContentLibrary::of(engine);
    // The template id and the object name differ: this one is added as "humanoid_survivor", but
    // its root object is called "Survivor".
    engine.templates().add("humanoid_survivor",
                           [](Scene& s) -> Object& { return HumanoidBuilder::build(s, HumanoidLook::survivor(), "Survivor"); });
    engine.templates().add("humanoid_zombie",
                           [](Scene& s) -> Object& { return HumanoidBuilder::build(s, HumanoidLook::zombie(), "Zombie"); });
    WeaponModels::registerTemplates(engine);
    PickupModels::registerTemplates(engine);
    EffectTemplates::registerTemplates(engine);
    ExplosiveTemplates::registerTemplates(engine);
    PerkTemplates::registerTemplates(engine);
    SurvivorWeapons::registerTemplates(engine);
    SurvivorTemplate::registerTemplates(engine);
    ZombieTemplates::registerTemplates(engine);
    PickupTemplates::registerTemplates(engine);
    // Scenes come after the templates their files name; DemoScene also adds templates of its own
    // here, such as "sun" and "demo_camera".
    DemoScene::registerScene(engine);
    MapTemplateScene::registerScene(engine);
    CampaignScenes::registerScenes(engine);
    IntroScene::registerScene(engine);
    MainMenuScene::registerScene(engine);
}

}  // namespace zs
