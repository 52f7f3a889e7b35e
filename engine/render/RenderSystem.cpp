/*
 * Forwards a scene's render calls to the engine-wide RenderWorld, and converts object handles to
 * and from 64-bit hit targets.
 */
#include "engine/render/RenderSystem.h"

#include "engine/render/RenderWorld.h"
#include "engine/scene/Object.h"
#include "engine/scene/Scene.h"

namespace zs {

void RenderSystem::render() { RenderWorld::of(scene().engine()).render(scene().engine()); }

const RenderFrame& RenderSystem::lastFrame() const { return RenderWorld::of(scene().engine()).lastFrame(); }

uint64_t RenderSystem::objectToTarget(const Object& object) {
    // Index in the high half, generation in the low: index 5, generation 2 gives
    // 0x0000000500000002.
    return (uint64_t(object.handleIndex()) << 32) | object.handleGeneration();
}

Handle<Object> RenderSystem::objectFromTarget(uint64_t target) {
    return Handle<Object>::fromRaw(uint32_t(target >> 32), uint32_t(target & 0xffffffffu));
}

}  // namespace zs
