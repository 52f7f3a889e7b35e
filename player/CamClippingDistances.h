// Gives the main camera per-layer culling distances, so small props vanish sooner than the level.
#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/TypeBuilder.h"

#include <vector>

namespace zs {

class CamClippingDistances : public Component {
public:
    static void describe(TypeBuilder<CamClippingDistances>& t);
    void start() override;

    /// One distance per physics layer; 0 means the camera's far plane.
    std::vector<float> layerDistances;
};

}  // namespace zs
