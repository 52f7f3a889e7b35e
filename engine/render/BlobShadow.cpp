/*
 * Lists the blob in the engine's RenderWorld while it is enabled and takes it off on disable;
 * describe binds text names to its three tunable fields.
 */
#include "engine/render/BlobShadow.h"

#include "engine/render/RenderSystem.h"
#include "engine/render/RenderWorld.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Scene.h"

namespace zs {

void BlobShadow::onEnable() {
    scene().system<RenderSystem>();  // the scene's render hook
    RenderWorld::of(engine()).add(*this);
}

void BlobShadow::onDisable() {
    // The lookup can yield null, and then there is no list to leave.
    if (RenderWorld* world = engine().service<RenderWorld>()) world->remove(*this);
}

void BlobShadow::describe(TypeBuilder<BlobShadow>& t) {
    t.field("radius", &BlobShadow::radius_);
    t.field("opacity", &BlobShadow::opacity_);
    t.field("heightOffset", &BlobShadow::heightOffset_);
}

}  // namespace zs
