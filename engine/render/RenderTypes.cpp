/*
 * Hands the seven rendering component types to the TypeRegistry in one explicit call. No static
 * initialiser here does it, so these registrations happen only once registerRenderTypes() runs.
 */
#include "engine/render/RenderTypes.h"

#include "engine/render/BlobShadow.h"
#include "engine/render/BloodOverlay.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Vignette.h"
#include "engine/scene/TypeRegistry.h"

namespace zs {

void registerRenderTypes() {
    TypeRegistry::registerType<MeshRenderer>();
    TypeRegistry::registerType<Camera>();
    TypeRegistry::registerType<Light>();
    TypeRegistry::registerType<BlobShadow>();
    TypeRegistry::registerType<ParticleSystem>();
    TypeRegistry::registerType<Vignette>();
    TypeRegistry::registerType<BloodOverlay>();
}

}  // namespace zs
