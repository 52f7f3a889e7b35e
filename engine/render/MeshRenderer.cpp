/*
 * Connects a mesh and material to the engine's RenderWorld while the component is enabled. It also
 * keeps the state needed for drawing: a private material made on demand, world bounds cached by
 * version, and a hook run once per frame.
 */
#include "engine/render/MeshRenderer.h"

#include "engine/render/RenderSystem.h"
#include "engine/render/RenderWorld.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Object.h"
#include "engine/scene/Scene.h"

#include <atomic>

namespace zs {

void MeshRenderer::onEnable() {
    scene().system<RenderSystem>();  // the scene's render hook
    RenderWorld::of(engine()).add(*this);
}

void MeshRenderer::onDisable() {
    // Skips the removal when the engine has no render world.
    if (RenderWorld* world = engine().service<RenderWorld>()) world->remove(*this);
}

void MeshRenderer::setSharedMaterial(MaterialPtr material) {
    sharedMaterial_ = std::move(material);
    // Drops the claim to a private copy, so the next material() call clones the new one instead of
    // editing it for everyone.
    ownsMaterial_ = false;
}

Material& MeshRenderer::material() {
    if (!ownsMaterial_) {
        sharedMaterial_ = sharedMaterial_ ? sharedMaterial_->clone() : std::make_shared<Material>();
        ownsMaterial_ = true;
    }
    return *sharedMaterial_;
}

const Bounds& MeshRenderer::cachedBounds(Mat4& model) {
    const Transform& t = transform();
    uint64_t meshId = mesh_ ? mesh_->id() : 0;
    uint32_t meshVersion = mesh_ ? mesh_->version() : 0;
    // The mesh id catches a swapped mesh, the version an edited one; no mesh counts as id 0.
    if (t.version() != cachedTransformVersion_ || meshId != cachedMeshId_ ||
        meshVersion != cachedMeshVersion_) {
        cachedModel_ = t.localToWorldMatrix();
        cachedBounds_ = mesh_ ? mesh_->bounds().transformed(cachedModel_) : Bounds{};
        cachedTransformVersion_ = t.version();
        cachedMeshId_ = meshId;
        cachedMeshVersion_ = meshVersion;
    }
    model = cachedModel_;
    return cachedBounds_;
}

bool MeshRenderer::prepareDraw(int64_t frame) {
    if (!beforeDraw_) return false;
    if (preparedFrame_ != frame) {
        // Stamped before the hook runs, so a nested call for the same frame does not run it again.
        // Later calls that frame still return true.
        preparedFrame_ = frame;
        beforeDraw_();
    }
    return true;
}

uint64_t MeshRenderer::newBatchGroup() {
    static std::atomic<uint64_t> counter{0};
    // Pre-increment makes the first id 1, keeping 0 for ungrouped renderers.
    return ++counter;
}

Bounds MeshRenderer::bounds() const {
    return mesh_ ? mesh_->bounds().transformed(transform().localToWorldMatrix()) : Bounds{};
}

void MeshRenderer::describe(TypeBuilder<MeshRenderer>& t) {
    t.field("shadowCastingMode", &MeshRenderer::shadowCasting_);
    t.field("receiveShadows", &MeshRenderer::receiveShadows_);
}

}  // namespace zs
