/*
 * Holds the fixed table of level surfaces and looks entries up by name.
 */
#include "content/SurfaceMaterial.h"

namespace zs {

// Built on the first call and kept until the program ends, so the reference may be held.
const std::vector<SurfaceMaterial>& SurfaceMaterial::all() {
    static const std::vector<SurfaceMaterial> kAll = {
        {"plaster", "plaster", SurfaceType::Plaster}, {"metal", "metal", SurfaceType::Metall},
        {"foliage", "foliage", SurfaceType::Folliage}, {"rock", "rock", SurfaceType::Rock},
        {"wood", "wood", SurfaceType::Wood},          {"brick", "brick", SurfaceType::Brick},
        {"concrete", "concrete", SurfaceType::Concrete}, {"dirt", "dirt", SurfaceType::Dirt},
        {"glass", "glass", SurfaceType::Glass},       {"water", "water", SurfaceType::Water},
        // Looks of their own that hit like a base surface.
        {"grass", "grass", SurfaceType::Dirt},        {"asphalt", "asphalt", SurfaceType::Concrete},
        {"roof", "roof", SurfaceType::Brick},
    };
    return kAll;
}

// The match is exact, so "Metal" does not find "metal". An unknown name gives nullopt, and the
// caller picks the fallback.
std::optional<SurfaceMaterial> SurfaceMaterial::find(std::string_view name) {
    for (const SurfaceMaterial& s : all())
        if (s.name == name) return s;
    return std::nullopt;
}

}  // namespace zs
