#include "content/ContentModule.h"

#include "content/AmbientSound.h"
#include "content/AutoDestroy.h"
#include "content/ContentLibrary.h"
#include "content/DemoScene.h"
#include "content/EffectTemplates.h"
#include "content/HumanoidBuilder.h"
#include "content/HumanoidRig.h"
#include "content/LoopWalker.h"
#include "content/OnePieceSkin.h"
#include "content/OrbitCameraController.h"
#include "content/PickupModels.h"
#include "content/WeaponModels.h"
#include "engine/scene/Engine.h"
#include "engine/scene/TypeRegistry.h"

namespace zs {

void registerContentTypes() {
    TypeRegistry::registerType<AmbientSound>();
    TypeRegistry::registerType<AutoDestroy>();
    TypeRegistry::registerType<HumanoidRig>();
    TypeRegistry::registerType<LoopWalker>();
    TypeRegistry::registerType<OnePieceSkin>();
    TypeRegistry::registerType<OrbitCameraController>();
}

void registerContent(Engine& engine) {
    registerContentTypes();
    ContentLibrary::of(engine);
    engine.templates().add("humanoid_survivor",
                           [](Scene& s) -> Object& { return HumanoidBuilder::build(s, HumanoidLook::survivor(), "Survivor"); });
    engine.templates().add("humanoid_zombie",
                           [](Scene& s) -> Object& { return HumanoidBuilder::build(s, HumanoidLook::zombie(), "Zombie"); });
    WeaponModels::registerTemplates(engine);
    PickupModels::registerTemplates(engine);
    EffectTemplates::registerTemplates(engine);
    DemoScene::registerScene(engine);
}

}  // namespace zs
