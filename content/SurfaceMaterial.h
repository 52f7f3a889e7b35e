// Surface materials of level geometry: the name a scene file uses, the look it is drawn with and
// the impact surface it counts as (the game's material numbers: Plaster 0, Metall 1, Folliage 2,
// Rock 3, Wood 4, Brick 5, Concrete 6, Dirt 7, Glass 8, Water 9).
#pragma once

#include <optional>
#include <string_view>
#include <vector>

namespace zs {

enum class SurfaceType : int {
    Plaster = 0, Metall = 1, Folliage = 2, Rock = 3, Wood = 4,
    Brick = 5, Concrete = 6, Dirt = 7, Glass = 8, Water = 9,
};

struct SurfaceMaterial {
    std::string_view name;      ///< as written in scene files ("concrete", "metal", ...)
    std::string_view material;  ///< ContentLibrary material it is drawn with
    SurfaceType type;

    /// The surface named `name`, if known.
    static std::optional<SurfaceMaterial> find(std::string_view name);
    /// Every known surface.
    static const std::vector<SurfaceMaterial>& all();
};

}  // namespace zs
