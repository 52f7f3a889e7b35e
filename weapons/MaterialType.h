// The surface marker on world geometry: which material a bullet strikes there, so the impact
// handler picks the effect and the sound. The level builder puts one on each surface it builds.
#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/TypeBuilder.h"

#include <cstdint>

namespace zs {

/// Surface materials, numbered as the level data stores them.
enum class MaterialTypeEnum : int32_t {
    Plaster = 0, Metall = 1, Folliage = 2, Rock = 3, Wood = 4,
    Brick = 5, Concrete = 6, Dirt = 7, Glass = 8, Water = 9,
};

class MaterialType : public Component {
public:
    /// Field "TypeOfMaterial" (the enum's number).
    static void describe(TypeBuilder<MaterialType>& t);

    int32_t TypeOfMaterial = static_cast<int32_t>(MaterialTypeEnum::Plaster);
};

}  // namespace zs
