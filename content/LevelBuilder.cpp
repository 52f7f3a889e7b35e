/*
 * Sorts the triangles of all level pieces in two ways at once: by surface name for drawing and
 * collision, and by walkable or blocking for navigation. A first loop meshes each piece and feeds
 * both groupings; a second turns each surface into one object with a renderer and a collider. The
 * navigation input is returned to the caller, not built here.
 */
#include "content/LevelBuilder.h"

#include "content/ContentLibrary.h"
#include "content/LevelPieceMesh.h"
#include "content/SurfaceMaterial.h"
#include "engine/core/Log.h"
#include "engine/physics/MeshCollider.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Scene.h"
#include "engine/scene/TypeRegistry.h"

#include <cmath>
#include <map>

namespace zs {

namespace {

constexpr const char* kGlass = "glass";

// A piece's own shade: a stable small variation from its place, so neighbouring crates or
// buildings of one material are told apart.
Color shadeOf(const LevelPiece& p, size_t index) {
    // The index and the truncated position are mixed into h, and its last three decimal digits
    // choose a grey from 0.88 to just under 1.02. Piece 1 at the origin gives 2654435761, so 761
    // and a grey of about 0.987. The same scene file gives the same shades on each load.
    uint32_t h = static_cast<uint32_t>(index) * 2654435761u;
    h ^= static_cast<uint32_t>(std::abs(p.position.x * 7.f + p.position.z * 13.f)) * 40503u;
    const float v = 0.88f + 0.14f * float(h % 1000u) / 1000.f;
    return {v, v, v, 1.f};
}

}  // namespace

LevelBuildResult LevelBuilder::build(Scene& scene, const LevelGeometry& geometry) {
    LevelBuildResult result;
    ContentLibrary& lib = ContentLibrary::of(scene.engine());
    Object& root = scene.createObject("Level");
    result.root = root.handle();

    // An ordered map, so the surface objects are created in name order whatever the order of the
    // pieces.
    std::map<std::string, MeshBuilder> bySurface;
    NavTriangleMesh walkable, blocking;
    blocking.walkable = false;
    for (size_t i = 0; i < geometry.pieces.size(); ++i) {
        const LevelPiece& p = geometry.pieces[i];
        MeshBuilder piece, roof, windows;
        LevelPieceMesh::append(p, piece, shadeOf(p, i), &roof, &windows);
        // Roofs share this flag with their piece, while windows are passed as blocking even on a
        // building.
        const bool walk = p.kind == LevelPieceKind::Ground || p.kind == LevelPieceKind::Ramp ||
                          p.kind == LevelPieceKind::Building;
        // `surface` is a reference, so it must be bound to strings that outlive the loop over the
        // parts: the piece's own names or the local `glass`.
        struct Part {
            MeshBuilder* builder;
            const std::string& surface;
            bool walkable;
        };
        const std::string glass = kGlass;
        const Part parts[] = {{&piece, p.material, walk},
                              {&roof, p.roof.empty() ? p.material : p.roof, walk},
                              {&windows, glass, false}};
        for (const Part& part : parts) {
            // Skipping here, before bySurface is indexed, keeps an unused roof or window part from
            // creating an empty surface object.
            if (part.builder->triangleCount() == 0) continue;
            MeshPtr mesh = part.builder->build();
            bySurface[part.surface].addMesh(*mesh);
            NavTriangleMesh& nav = part.walkable ? walkable : blocking;
            // Mesh indices start at 0 for each part, so they are shifted by the vertices already
            // gathered: with 24 present, index 2 becomes 26.
            const auto base = static_cast<uint32_t>(nav.vertices.size());
            for (const MeshVertex& v : mesh->vertices()) nav.vertices.push_back(v.position);
            for (uint32_t idx : mesh->indices()) nav.indices.push_back(base + idx);
        }
    }
    if (!walkable.indices.empty()) result.navInput.meshes.push_back(std::move(walkable));
    if (!blocking.indices.empty()) result.navInput.meshes.push_back(std::move(blocking));

    // The game's impact code reads a surface marker component when one is registered.
    const TypeInfo* marker = TypeRegistry::find("MaterialType");
    for (auto& [name, builder] : bySurface) {
        const auto surface = SurfaceMaterial::find(name);
        Object& o = scene.createObject(name, &root.transform());
        MeshPtr mesh = builder.build("Level/" + name);
        result.triangleCount += mesh->triangleCount();
        auto physicsMesh = std::make_shared<PhysicsMesh>();
        physicsMesh->vertices.reserve(mesh->vertices().size());
        for (const MeshVertex& v : mesh->vertices()) physicsMesh->vertices.push_back(v.position);
        physicsMesh->indices = mesh->indices();
        // A name SurfaceMaterial does not know is drawn as concrete and gets no impact marker, but
        // still collides.
        o.addComponent<MeshRenderer>(mesh, lib.material(surface ? surface->material : "concrete"));
        o.addComponent<MeshCollider>().setMesh(std::move(physicsMesh));
        // The marker is added and set by name, so this builder needs no header for it and works
        // without the type.
        if (marker && surface) {
            if (Component* c = o.addComponent("MaterialType"))
                TypeRegistry::setField(*c, "TypeOfMaterial", Value(static_cast<int32_t>(surface->type)));
        }
        result.surfaces.push_back(o.handle());
    }
    logInfo("Level built: ", geometry.pieces.size(), " pieces, ", result.triangleCount, " triangles, ",
            bySurface.size(), " surfaces");
    return result;
}

}  // namespace zs
