// A one-piece body skin: the pieces of several bones merged into one mesh on one renderer, each
// vertex bound to the bone it was built on, re-posed every frame from the bones' current poses.
// One draw instead of a draw per piece, for characters that are not damaged yet. The
// OnePieceSkinSystem poses it after animation and before rendering.
#pragma once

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
    /// Moves every vertex to where its bone is now, in this object's space. Skips the work when
    /// no bone and not this object moved since the last call.
    void pose();

    size_t vertexCount() const { return bindVertices_.size(); }

private:
    struct Binding {
        Handle<Object> bone;
        uint32_t first = 0;
        uint32_t count = 0;
    };
    std::vector<Binding> bindings_;
    std::vector<MeshVertex> bindVertices_;
    std::vector<uint32_t> indices_;
    MeshPtr mesh_;
    uint64_t posedVersion_ = 0;
};

}  // namespace zs
