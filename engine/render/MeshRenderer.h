// Draws a mesh with a material at its object's transform. Visibility to the main camera is
// worked out every frame by the RenderWorld, headless too: isVisible(), and onBecameVisible /
// onBecameInvisible on the object's components when it changes. Renderers in one batch group
// (the pieces of one character) are drawn together in one call where their looks allow; each
// still culls, reports visibility and casts shadows on its own.
#pragma once

#include "engine/render/Bounds.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/RenderFrame.h"
#include "engine/scene/Component.h"
#include "engine/scene/TypeBuilder.h"

#include <functional>

namespace zs {

class MeshRenderer : public Component {
public:
    MeshRenderer() = default;
    MeshRenderer(MeshPtr mesh, MaterialPtr material)
        : mesh_(std::move(mesh)), sharedMaterial_(std::move(material)) {}

    static void describe(TypeBuilder<MeshRenderer>& t);
    void onEnable() override;
    void onDisable() override;

    const MeshPtr& mesh() const { return mesh_; }
    void setMesh(MeshPtr mesh) { mesh_ = std::move(mesh); }

    /// The material as shared with other renderers: changing it changes all of them.
    const MaterialPtr& sharedMaterial() const { return sharedMaterial_; }
    void setSharedMaterial(MaterialPtr material);
    /// This renderer's own material. The first call copies the shared one (or a white one),
    /// and from then on this renderer uses the copy: changes show here only.
    Material& material();
    /// True once material() made the copy.
    bool hasOwnMaterial() const { return ownsMaterial_; }

    ShadowCastingMode shadowCastingMode() const { return shadowCasting_; }
    void setShadowCastingMode(ShadowCastingMode mode) { shadowCasting_ = mode; }
    bool receiveShadows() const { return receiveShadows_; }
    void setReceiveShadows(bool on) { receiveShadows_ = on; }

    /// Renderers sharing a non-zero group are merged into one draw per frame where their
    /// material switches match (colours may differ); 0 (the default) draws alone. Hidden
    /// (disabled or inactive) and shadows-only members drop out of the merged draw.
    uint64_t batchGroup() const { return batchGroup_; }
    void setBatchGroup(uint64_t group) { batchGroup_ = group; }
    /// A group id not handed out before in this process.
    static uint64_t newBatchGroup();

    /// Called before this renderer's mesh goes into a drawn frame (in view of a camera, or
    /// casting a shadow into the main one), at most once a frame: a mesh kept up to date only
    /// when it is used catches up here. Not called headless.
    void setBeforeDraw(std::function<void()> hook) { beforeDraw_ = std::move(hook); }

    /// Seen by the main camera at the last render (false while disabled or inactive).
    bool isVisible() const { return visible_; }
    /// The mesh's box in the world, from the current transform; empty without a mesh.
    Bounds bounds() const;

private:
    friend class RenderWorld;
    /// World matrix and bounds, recomputed only when the transform or mesh changed.
    const Bounds& cachedBounds(Mat4& model);
    /// Runs the before-draw hook once for `frame`; true when there is one (the mesh may have
    /// changed).
    bool prepareDraw(int64_t frame);

    MeshPtr mesh_;
    MaterialPtr sharedMaterial_;
    bool ownsMaterial_ = false;
    ShadowCastingMode shadowCasting_ = ShadowCastingMode::On;
    bool receiveShadows_ = true;
    bool visible_ = false;
    uint64_t batchGroup_ = 0;
    uint64_t cachedTransformVersion_ = 0;
    uint64_t cachedMeshId_ = 0;
    uint32_t cachedMeshVersion_ = 0;
    Mat4 cachedModel_{1.f};
    Bounds cachedBounds_;
    std::function<void()> beforeDraw_;
    int64_t preparedFrame_ = -1;
};

}  // namespace zs
