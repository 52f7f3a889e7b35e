/*
 * Advances a border a little each frame until its distance from the stored start reaches the
 * limit.
 */
#include "hud/MapBorderMove.h"

#include "engine/core/Time.h"
#include "engine/scene/Transform.h"

namespace zs {

void MapBorderMove::describe(TypeBuilder<MapBorderMove>& t) {
    t.field("travelAmount", &MapBorderMove::travelAmount);
    t.field("travelSpeed", &MapBorderMove::travelSpeed);
}

void MapBorderMove::start() { currentTravel = transform().localPosition(); }

void MapBorderMove::update() {
    Transform& tr = transform();
    // Tested before the step, so the last move can overshoot by part of a frame's travel; the
    // defaults take about 20 / 0.1 = 200 seconds.
    if (Distance(tr.localPosition(), currentTravel) < travelAmount)
        tr.setLocalPosition(tr.localPosition() + tr.forward() * (travelSpeed * time().deltaTime()));
}

}  // namespace zs
