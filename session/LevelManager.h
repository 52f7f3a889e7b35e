// Prepares a level scene for the chosen sector when it is created: only that sector's zone is
// active, the lighter effect knows whether it is night, and the sun casts shadows when the
// device's graphics settings ask for them.
#pragma once

#include "engine/core/Handle.h"
#include "engine/scene/Component.h"
#include "engine/scene/TypeBuilder.h"

#include <vector>

namespace zs {

class Object;

class LevelManager : public Component {
public:
    /// One zone object per sector, indexed by sector number (set by the level's builder).
    std::vector<Handle<Object>> zones;
    /// The level is a night level.
    bool isNight = false;
    /// The object carrying the scene's main directional light.
    Handle<Object> theSun;

    static void describe(TypeBuilder<LevelManager>& t);
    void awake() override;
};

}  // namespace zs
