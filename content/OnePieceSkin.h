// A one-piece body skin: the pieces of several bones merged into one mesh on one renderer, each
// vertex bound to the bone it was built on, re-posed from the bones' current poses. One draw
// instead of a draw per piece, for characters that are not damaged yet. Every frame the
// OnePieceSkinSystem moves the mesh's box with the bones (culling and visibility need it,
// headless too); the vertices follow only when the renderer goes into a drawn frame.
#pragma once

#include "engine/render/Bounds.h"
#include "engine/render/Mesh.h"
#include "engine/scene/Component.h"
#include "engine/scene/TypeBuilder.h"

#include <vector>

namespace zs {

class OnePieceSkin : public Component {
public:
    static void describe(TypeBuilder<OnePieceSkin>& t);
    void onEnable() override;
    void onDisable() override;

    /// Binds the vertices of `piece` (given in `bone`'s own space) to `bone`. Call while
    /// building, before the first frame.
    void addPiece(Object& bone, const Mesh& piece);
    /// Makes the mesh for the renderer on this object (adds a MeshRenderer when there is none)
    /// and poses it once.
    void finish();
    /// Moves the mesh's box to around every bone's piece where the bone is now (a box around
    /// each piece's moved box: never smaller than the posed vertices'). Skips the work when no
    /// bone and not this object moved since the last call.
    void follow();
    /// Moves every vertex to where its bone is now, in this object's space, when the bones
    /// moved since the vertices were last posed.
    void pose();

    size_t vertexCount() const { return bindVertices_.size(); }

private:
    struct Binding {
        Handle<Object> bone;
        uint32_t first = 0;
        uint32_t count = 0;
        Bounds box;  // the piece's vertices in the bone's space
    };
    /// Changes whenever a bone or this object moves (their versions only rise).
    uint64_t poseVersion() const;

    std::vector<Binding> bindings_;
    std::vector<MeshVertex> bindVertices_;
    std::vector<uint32_t> indices_;
    MeshPtr mesh_;
    uint64_t followedVersion_ = 0;
    uint64_t posedVersion_ = 0;
};

}  // namespace zs
