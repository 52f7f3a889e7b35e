// What one frame asks the renderer to draw: camera passes with their visible draws, the sun,
// point lights, sprites, blob shadows, environment and screen effects. Built each frame by the
// RenderWorld from the scenes' components; the renderer only reads it.
#pragma once

#include "engine/core/Math.h"
#include "engine/render/Bounds.h"
#include "engine/render/CameraView.h"
#include "engine/render/Mesh.h"

#include <vector>

namespace zs {

/// Whether a renderer casts a sun shadow, and whether it is drawn at all.
enum class ShadowCastingMode { Off, On, ShadowsOnly };

struct DrawItem {
    MeshPtr mesh;
    Mat4 model{1.f};
    /// The mesh's box in the world (from the model matrix), for culling.
    Bounds worldBounds;
    /// Material colour times tint (alpha below 1 blends).
    Color albedo{1.f, 1.f, 1.f, 1.f};
    Color emission{0.f, 0.f, 0.f, 1.f};
    bool lit = true;
    float specular = 0.15f;
    ShadowCastingMode shadowCasting = ShadowCastingMode::On;
    bool receiveShadows = true;
    /// Inside the pass's camera view (drawn); false for items kept only to cast shadows.
    bool inView = true;
    /// Non-zero: drawn in one call with the pass's other opaque items of this group whose
    /// lit, specular, emission and shadow receiving match (MeshRenderer::batchGroup). Such
    /// items move every frame, so they also cast with the small shadow casters.
    uint64_t batchGroup = 0;
};

/// A camera-facing sprite (particle); size is the full width in world units.
struct Billboard {
    Vec3 position;
    float size = 0.1f;
    Color color{1.f, 1.f, 1.f, 1.f};
};

struct BillboardBatch {
    std::vector<Billboard> sprites;
    /// Adds light (fire, sparks) instead of covering (smoke, blood).
    bool additive = false;
};

/// A soft dark disc on the ground under a character.
struct BlobDecal {
    Vec3 position;
    float radius = 0.5f;
    float opacity = 0.5f;
};

struct CameraPass {
    CameraView view;
    /// Clear colour and depth first (false: draw over the passes before, depth cleared).
    bool clearColor = true;
    Color background{0.58f, 0.70f, 0.82f, 1.f};
    std::vector<DrawItem> draws;
    std::vector<BillboardBatch> billboards;
    std::vector<BlobDecal> blobs;
};

struct SunLight {
    /// The way the light travels (from the sun toward the ground), unit length.
    Vec3 direction = Normalized(Vec3(0.4f, -1.f, 0.3f));
    Color color{1.f, 0.96f, 0.88f, 1.f};
    float intensity = 1.f;
    bool shadows = true;
    /// 0 (no darkening) .. 1 (full shadow).
    float shadowStrength = 0.8f;
};

struct PointLight {
    Vec3 position;
    Color color{1.f, 1.f, 1.f, 1.f};
    float intensity = 1.f;
    float range = 10.f;
};

struct RenderEnvironment {
    /// Hemisphere ambient: light from the sky above and bounced from the ground below.
    Color ambientSky{0.42f, 0.48f, 0.58f, 1.f};
    Color ambientGround{0.24f, 0.21f, 0.18f, 1.f};
    bool fog = true;
    Color fogColor{0.58f, 0.70f, 0.82f, 1.f};
    float fogStart = 25.f;
    float fogEnd = 160.f;
    /// How far in front of the main camera the sun's shadow reaches.
    float shadowDistance = 30.f;
    /// The shadow map is redrawn every this many frames (1: every frame). Between redraws the
    /// last map is sampled with the light transform it was drawn with, so moving shadows lag
    /// by at most that many frames; a change of sun direction redraws at once.
    int shadowUpdateInterval = 2;
};

struct ScreenEffects {
    bool vignette = false;
    /// Darkening toward the corners, 0..1.
    float vignetteIntensity = 0.35f;
    /// Red overlay, 0..1.
    float blood = 0.f;
};

struct RenderFrame {
    /// In drawing order.
    std::vector<CameraPass> cameras;
    /// The pass the sun's shadow map is fitted to; its draws (those out of view included)
    /// are the shadow casters.
    size_t mainCamera = 0;
    bool hasSun = false;
    SunLight sun;
    std::vector<PointLight> pointLights;
    RenderEnvironment environment;
    ScreenEffects effects;
};

}  // namespace zs
