/*
 * Checks and stores triangle geometry, keeping the bounds and version in step with it. The
 * constructor goes through setData, so both ways in filter indices alike.
 */
#include "engine/render/Mesh.h"

#include "engine/core/Log.h"

#include <atomic>

namespace zs {

Mesh::Mesh(std::vector<MeshVertex> vertices, std::vector<uint32_t> indices, std::string name)
    : name_(std::move(name)) {
    setData(std::move(vertices), std::move(indices));
}

void Mesh::setData(std::vector<MeshVertex> vertices, std::vector<uint32_t> indices) {
    // Integer division cuts off a trailing partial triangle: 8 indices give 6.
    size_t whole = indices.size() / 3 * 3;
    if (whole != indices.size())
        logError("Mesh '", name_, "': index count ", indices.size(), " is not a multiple of 3");
    std::vector<uint32_t> kept;
    kept.reserve(whole);
    size_t dropped = 0;
    for (size_t t = 0; t < whole; t += 3) {
        // One bad index drops its whole triangle, so the kept indices stay in groups of three.
        if (indices[t] >= vertices.size() || indices[t + 1] >= vertices.size() ||
            indices[t + 2] >= vertices.size()) {
            ++dropped;
            continue;
        }
        kept.insert(kept.end(), {indices[t], indices[t + 1], indices[t + 2]});
    }
    if (dropped > 0)
        logError("Mesh '", name_, "': dropped ", dropped, " triangles with indices past ",
                 vertices.size(), " vertices");
    // Moved only now, since the checks and the message above need vertices.size().
    vertices_ = std::move(vertices);
    indices_ = std::move(kept);
    // Starts from an empty box because encapsulate only grows it; a box from setBounds is lost
    // here.
    bounds_ = {};
    for (const MeshVertex& v : vertices_) bounds_.encapsulate(v.position);
    ++version_;
}

void Mesh::setBounds(const Bounds& bounds) {
    bounds_ = bounds;
    ++version_;
}

uint64_t Mesh::nextId() {
    // Atomic, so meshes built on different threads still get distinct ids; the first is 1.
    static std::atomic<uint64_t> counter{0};
    return ++counter;
}

}  // namespace zs
