// Turns a scene file's geometry section into the level: per surface material one merged render
// mesh and one static mesh collider (marked with its impact surface), under a root object
// "Level", and the navigation build input (ground, ramps and buildings walkable; walls and props
// blocking). Pieces keep their own slight shade so a merged surface still reads as parts.
#pragma once

#include "content/LevelGeometry.h"
#include "engine/core/Handle.h"
#include "engine/nav/NavBuildInput.h"
#include "engine/render/Mesh.h"

#include <string>
#include <vector>

namespace zs {

class Object;
class Scene;

struct LevelBuildResult {
    /// The "Level" object; its children are named after their surface ("concrete", ...).
    Handle<Object> root;
    /// One object per surface used, with a MeshRenderer and a MeshCollider.
    std::vector<Handle<Object>> surfaces;
    NavBuildInput navInput;
    size_t triangleCount = 0;
};

class LevelBuilder {
public:
    /// Builds the level's objects in `scene` (static geometry at the world origin).
    static LevelBuildResult build(Scene& scene, const LevelGeometry& geometry);
};

}  // namespace zs
