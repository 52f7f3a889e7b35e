// The content kit's shared look: the palette as named shared materials (surfaces, characters,
// weapons, pick-ups, effects) and meshes built once and shared by every template that uses
// them. One per engine, reached through ContentLibrary::of(engine).
#pragma once

#include "engine/render/Material.h"
#include "engine/render/Mesh.h"

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace zs {

class Engine;

class ContentLibrary {
public:
    ContentLibrary();

    /// The engine's library, made and set as its service on first use.
    static ContentLibrary& of(Engine& engine);

    /// The shared material `name` (see names()). An unknown name is a warning and gives the
    /// "concrete" material, so a level with a typo still draws lit and readable.
    MaterialPtr material(std::string_view name);
    bool hasMaterial(std::string_view name) const;
    /// Every material name of the palette, sorted.
    std::vector<std::string> names() const;

    /// The mesh cached under `key`, built by `make` the first time.
    MeshPtr mesh(std::string_view key, const std::function<MeshPtr()>& make);

private:
    std::map<std::string, MaterialPtr, std::less<>> materials_;
    std::map<std::string, MeshPtr, std::less<>> meshes_;
};

}  // namespace zs
