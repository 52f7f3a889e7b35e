/*
 * Merges bone pieces into one mesh and keeps it in step with the bones. Pieces are gathered
 * through addPiece, then finish creates the mesh and hooks pose to the renderer's draw. Between
 * draws follow refits only the box, which costs one transform per bone instead of one per vertex.
 * Both compare a summed transform version with the last one they handled, so a still character
 * costs little.
 */
#include "content/OnePieceSkin.h"

#include "content/OnePieceSkinSystem.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/Scene.h"

namespace zs {

void OnePieceSkin::describe(TypeBuilder<OnePieceSkin>& t) {}

void OnePieceSkin::onEnable() { scene().system<OnePieceSkinSystem>().add(*this); }

void OnePieceSkin::onDisable() {
    if (auto* s = scene().findSystem<OnePieceSkinSystem>()) s->remove(*this);
}

void OnePieceSkin::addPiece(Object& bone, const Mesh& piece) {
    Binding b;
    b.bone = bone.handle();
    b.first = static_cast<uint32_t>(bindVertices_.size());
    b.count = static_cast<uint32_t>(piece.vertices().size());
    b.box = piece.bounds();
    // Piece indices start at 0, so they are shifted past the vertices already merged: after a
    // piece of 24 vertices, index 2 of the next one becomes 26.
    for (uint32_t i : piece.indices()) indices_.push_back(b.first + i);
    bindVertices_.insert(bindVertices_.end(), piece.vertices().begin(), piece.vertices().end());
    bindings_.push_back(b);
}

void OnePieceSkin::finish() {
    mesh_ = std::make_shared<Mesh>(bindVertices_, indices_, object().name());
    auto* r = getComponent<MeshRenderer>();
    if (!r) r = &object().addComponent<MeshRenderer>();
    r->setMesh(mesh_);
    // Captures a handle, not `this`, so a draw after the skin is gone finds null and does nothing.
    r->setBeforeDraw([skin = handle<OnePieceSkin>()] {
        if (OnePieceSkin* s = skin.get(); s && s->isActiveAndEnabled()) s->pose();
    });
    posedVersion_ = 0;
    pose();
}

uint64_t OnePieceSkin::poseVersion() const {
    uint64_t version = transform().version();
    // A sum is enough because versions only rise: with 3, 5 and 2 it is 10, and any single move
    // makes it larger.
    for (const Binding& b : bindings_)
        if (Object* bone = b.bone.get()) version += bone->transform().version();
    return version;
}

void OnePieceSkin::follow() {
    if (!mesh_) return;
    const uint64_t version = poseVersion();
    if (version == followedVersion_) return;
    followedVersion_ = version;
    // Freshly posed vertices give the tight box already.
    if (version == posedVersion_) return;

    const Mat4 toSkin = transform().worldToLocalMatrix();
    Bounds box;
    for (const Binding& b : bindings_)
        if (Object* bone = b.bone.get())
            box.encapsulate(b.box.transformed(toSkin * bone->transform().localToWorldMatrix()));
    mesh_->setBounds(box);
}

void OnePieceSkin::pose() {
    if (!mesh_) return;
    const uint64_t version = poseVersion();
    if (version == posedVersion_) return;
    posedVersion_ = version;
    // Marks the box as done too, so follow does not replace it with the looser one for the same
    // pose.
    followedVersion_ = version;

    const Mat4 toSkin = transform().worldToLocalMatrix();
    std::vector<MeshVertex> posed = bindVertices_;
    for (const Binding& b : bindings_) {
        Object* bone = b.bone.get();
        if (!bone) continue;
        // Goes from bone space to world and then into this object's space. Starting from the bind
        // vertices each time keeps rounding errors from piling up.
        const Mat4 m = toSkin * bone->transform().localToWorldMatrix();
        const glm::mat3 n = glm::mat3(m);
        for (uint32_t i = b.first; i < b.first + b.count; ++i) {
            posed[i].position = Vec3(m * Vec4(bindVertices_[i].position, 1.f));
            posed[i].normal = Normalized(n * bindVertices_[i].normal);
        }
    }
    mesh_->setData(std::move(posed), indices_);
}

}  // namespace zs
