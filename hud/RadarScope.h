// What the radar display draws from the sweep: the marker's height at the beam's bearing, as a
// trace of blips round the radar's centre, the newest bright and the older ones fading. A full
// turn of the beam leaves a ring at the resting height with a bump wherever zombies lie, so the
// radar reads at a glance. (The UI spins a turned widget about its own pivot, so a child of the
// beam would not travel round with it: the scope places the blips itself.)
#pragma once

#include "engine/core/Handle.h"
#include "engine/scene/Component.h"
#include "engine/scene/TypeBuilder.h"

#include <vector>

namespace zs {

class Image;
class radarProcessing;

class RadarScope : public Component {
public:
    static void describe(TypeBuilder<RadarScope>&) {}

    /// After the sweep moved the marker: the oldest blip becomes the newest.
    void lateUpdate() override;

    /// The radar whose beam and marker are drawn.
    Handle<radarProcessing> radar;
    /// The trace, children of a rect centred on the radar's centre (anchored at its middle).
    std::vector<Handle<Image>> blips;
    /// Canvas units per marker unit (the marker rests at 85).
    float scale = 1.f;

private:
    size_t next_ = 0;
    float lastPeleng_ = -1.f;
};

}  // namespace zs
