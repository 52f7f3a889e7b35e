// The survivors' spawn points of one sector. A level's session hands out the points that are its
// own children, one set for the whole level; an object of a zone that carries this component
// holds that sector's points (its children) and, when the zone is switched on, moves the
// session's points onto them, so a survivor starts where that sector's fight is. With fewer
// points than the session's, the zone's points are used in turn.
#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/TypeBuilder.h"

namespace zs {

class ZoneSpawnPoints : public Component {
public:
    static void describe(TypeBuilder<ZoneSpawnPoints>& t);
    void onEnable() override;
};

}  // namespace zs
