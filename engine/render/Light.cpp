/*
 * Enters the light in the engine's RenderWorld when enabled and removes it when disabled; describe
 * binds its settings to text names.
 */
#include "engine/render/Light.h"

#include "engine/render/RenderSystem.h"
#include "engine/render/RenderWorld.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Scene.h"

namespace zs {

void Light::onEnable() {
    scene().system<RenderSystem>();  // the scene's render hook
    RenderWorld::of(engine()).add(*this);
}

void Light::onDisable() {
    // The service may be null here, in which case there is no list left to leave.
    if (RenderWorld* world = engine().service<RenderWorld>()) world->remove(*this);
}

void Light::describe(TypeBuilder<Light>& t) {
    t.field("type", &Light::type_);
    t.field("color", &Light::color_);
    t.field("intensity", &Light::intensity_);
    t.field("range", &Light::range_);
    t.field("shadows", &Light::shadows_);
    t.field("shadowStrength", &Light::shadowStrength_);
}

}  // namespace zs
