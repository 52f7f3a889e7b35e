/*
 * Overlays the template's distances on the main camera's per-layer culling table once, at start.
 */
#include "player/CamClippingDistances.h"

#include "engine/render/Camera.h"

#include <array>

namespace zs {

void CamClippingDistances::describe(TypeBuilder<CamClippingDistances>& t) {
    t.field("layerDistances", &CamClippingDistances::layerDistances);
}

void CamClippingDistances::start() {
    Camera* cam = Camera::main(scene());
    if (!cam) return;
    for (float& d : layerDistances)
        if (d == 0.f) d = cam->farClipPlane();
    // Starting from the camera's own table keeps the value of each layer that a shorter list does
    // not reach.
    std::array<float, 32> distances = cam->layerCullDistances();
    for (size_t i = 0; i < layerDistances.size() && i < distances.size(); ++i) distances[i] = layerDistances[i];
    cam->setLayerCullDistances(distances);
}

}  // namespace zs
