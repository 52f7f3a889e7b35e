// A border that creeps forward: from where it starts it moves along its forward axis at
// travelSpeed units per second until it lies travelAmount units away, then stays.
#pragma once

#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/TypeBuilder.h"

namespace zs {

class MapBorderMove : public Component {
public:
    static void describe(TypeBuilder<MapBorderMove>& t);

    /// Remembers the local position as currentTravel.
    void start() override;
    void update() override;

    float travelAmount = 20.f;
    /// Units per second.
    float travelSpeed = 0.1f;
    /// The local position at start.
    Vec3 currentTravel{0.f};
};

}  // namespace zs
