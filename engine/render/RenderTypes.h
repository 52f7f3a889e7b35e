// Registers the rendering components by name, so scene files and templates can add them.
#pragma once

namespace zs {

/// MeshRenderer, Camera, Light, BlobShadow, ParticleSystem, Vignette, BloodOverlay.
void registerRenderTypes();

}  // namespace zs
