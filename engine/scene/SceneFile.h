// Scene data files: JSON that places objects with their names, tags, layers, active flags,
// transforms, children, an optional template to build from, and components with field values.
//
//   { "objects": [
//       { "name": "Spawn", "tag": "Respawn", "layer": 0, "active": true,
//         "template": "ZombieSpawner",                      // optional
//         "transform": { "position": [0, 0, 5], "rotation": [0, 90, 0], "scale": [1, 1, 1] },
//         "components": [ { "type": "PlayerSpawn", "fields": { "fwdVector": [0, 0, 1] } } ],
//         "children": [ ... ] } ] }
//
// Rotations are Euler degrees ([x, y, z]) or a quaternion ([x, y, z, w]). A component entry
// whose type the template already added sets that component's fields instead of adding one.
// Bad entries (unknown type or field, wrong kind) are error lines and are skipped; the rest of
// the scene still loads.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace zs {

class Scene;

class SceneFile {
public:
    /// Parses `text`; nullptr (and an error line naming `origin`) when it is not a scene.
    static std::shared_ptr<SceneFile> parse(std::string_view text, const std::string& origin);
    /// Reads and parses a file; nullptr and an error line when it cannot.
    static std::shared_ptr<SceneFile> read(const std::string& path);
    ~SceneFile();

    /// Number of top-level object entries (the unit of progress for asynchronous loads).
    size_t rootCount() const;
    /// Creates top-level entries [first, first + count) in `scene`.
    void build(Scene& scene, size_t first, size_t count) const;
    /// All of them.
    void build(Scene& scene) const { build(scene, 0, rootCount()); }

private:
    SceneFile();
    struct Data;
    std::unique_ptr<Data> data_;
};

}  // namespace zs
