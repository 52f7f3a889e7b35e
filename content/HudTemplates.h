// The local player's HUD parts that hang on the survivor: the "HUD" screen canvas with the
// sweeping radar (top right: scope disc, range rings, the turning beam with its trailing wedge,
// the trace of the beam's marker), the frame-rate readout (top left) and the head-shot notice;
// and the level's music player and notice sounds. The objects join the survivor's local-only
// list, so replicas and bots switch them off (and the radar's worker with them).
#pragma once

#include "engine/core/Handle.h"

#include <vector>

namespace zs {

class Object;
class Scene;
class Transform;

class HudTemplates {
public:
    /// Builds the parts under `survivor` and appends their roots to `localOnly`.
    static void addLocalHud(Scene& scene, Transform& survivor, std::vector<Handle<Object>>& localOnly);
};

}  // namespace zs
