// The look of a zone volume, built around the footprint of the BoxCollider on its object when it
// starts: posts and a striped tape at waist height. The volume's name picks the colours:
// "deadzone" red and white (a restricted area: staying kills), "proximity" yellow and black (its
// warning belt), "barrier" yellow and black with red lamps on the posts (a line the survivor may
// not pass yet). The tape spans only the sides listed in `sides` (any of "nesw": +z, +x, -z, -x).
#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/TypeBuilder.h"

#include <string>

namespace zs {

class ZoneMarkings : public Component {
public:
    /// Field "sides".
    static void describe(TypeBuilder<ZoneMarkings>& t);
    void start() override;

    std::string sides = "nesw";
};

}  // namespace zs
