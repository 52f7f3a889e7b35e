// Marker on a restricted area's warning belt (a "limiterTrig" volume named "proximity..."):
// it carries no behaviour; the survivor's LutPickup reads the volume's name and tag.
#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/TypeBuilder.h"

namespace zs {

class ProximityTrigger : public Component {
public:
    static void describe(TypeBuilder<ProximityTrigger>&) {}
};

}  // namespace zs
