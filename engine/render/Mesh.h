// Triangle geometry held on the CPU; renderers upload it on first use and again after a change.
// Built in code (see MeshBuilder); shared between renderers by std::shared_ptr.
#pragma once

#include "engine/core/Math.h"
#include "engine/render/Bounds.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zs {

/// One vertex: the colour lets a merged level mesh keep each piece's colour in one draw.
struct MeshVertex {
    Vec3 position;
    Vec3 normal;
    Color color{1.f, 1.f, 1.f, 1.f};
};

class Mesh {
public:
    Mesh() = default;
    Mesh(std::vector<MeshVertex> vertices, std::vector<uint32_t> indices, std::string name = {});
    Mesh(const Mesh&) = delete;
    Mesh& operator=(const Mesh&) = delete;

    /// Replaces the geometry; indices out of range are dropped with an error line (the triangle
    /// they belong to is removed). Renderers re-upload on the next frame.
    void setData(std::vector<MeshVertex> vertices, std::vector<uint32_t> indices);

    const std::vector<MeshVertex>& vertices() const { return vertices_; }
    /// Three per triangle; front faces satisfy cross(b - a, c - a) pointing out of the surface.
    const std::vector<uint32_t>& indices() const { return indices_; }
    size_t triangleCount() const { return indices_.size() / 3; }
    /// Box around every vertex in mesh space, or the one given to setBounds since.
    const Bounds& bounds() const { return bounds_; }
    /// Replaces the box until the next setData, for a mesh whose vertices are brought up to
    /// date only when drawn while its box must follow every frame (culling and visibility).
    void setBounds(const Bounds& bounds);
    const std::string& name() const { return name_; }

    /// Unique for the process lifetime (never reused), so GPU caches can key on it.
    uint64_t id() const { return id_; }
    /// Rises on every setData and setBounds.
    uint32_t version() const { return version_; }

private:
    std::vector<MeshVertex> vertices_;
    std::vector<uint32_t> indices_;
    Bounds bounds_;
    std::string name_;
    uint64_t id_ = nextId();
    uint32_t version_ = 0;

    static uint64_t nextId();
};

using MeshPtr = std::shared_ptr<Mesh>;

}  // namespace zs
