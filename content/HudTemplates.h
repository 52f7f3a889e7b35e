// The local player's HUD that hangs on the survivor: the "HUD" screen canvas (1280 x 720
// reference, scaled with the screen, width and height weighed equally) with the health and
// armour block and the ammunition block top left, the sweeping radar top right, the compass and
// the kill counters (top centre on a landscape screen, under the radar on a portrait one), the
// windows in the middle, the alarms, the loading bar and the frame-rate readout; the on-screen
// buttons of a touch device on the survivor's touch canvas; and the level's music player and
// notice sounds. The objects join the survivor's local-only list, so replicas and bots switch
// them off (and the radar's worker with them).
#pragma once

#include "engine/core/Handle.h"
#include "engine/core/Math.h"

#include <vector>

namespace zs {

class Object;
class Scene;
class Transform;

class HudTemplates {
public:
    /// A place on the "HUD" canvas in reference units (1280 x 720; the canvas scales them by
    /// the screen as every HUD widget is scaled).
    struct Slot {
        /// Anchor in the canvas (0..1); the slot's rect has its pivot there too.
        Vec2 anchor;
        /// The anchored position of that pivot: the slot's top-left corner (y up).
        Vec2 offset;
        Vec2 size;
    };
    /// The perk gauge's square: top left, directly below the health and armour block.
    static constexpr Slot kPerkGaugeSlot{{0.f, 1.f}, {16.f, -124.f}, {110.f, 110.f}};

    /// Builds the parts under `survivor` and appends their roots to `localOnly`. The touch
    /// buttons go on the survivor's child "TouchCanvas" when it has one.
    static void addLocalHud(Scene& scene, Transform& survivor, std::vector<Handle<Object>>& localOnly);
};

}  // namespace zs
