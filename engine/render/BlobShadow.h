// A soft dark disc on the ground under a character, cheaper than (and drawn besides) the sun's
// shadow map. It lies at the object's position, which for characters is at their feet.
#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/TypeBuilder.h"

#include <algorithm>

namespace zs {

class BlobShadow : public Component {
public:
    static void describe(TypeBuilder<BlobShadow>& t);
    void onEnable() override;
    void onDisable() override;

    float radius() const { return radius_; }
    void setRadius(float r) { radius_ = std::max(0.f, r); }
    /// 0..1, darkness at the centre.
    float opacity() const { return opacity_; }
    void setOpacity(float o) { opacity_ = Clamp01(o); }
    /// Raises the disc above the object's position (for pivots that are not at the feet).
    float heightOffset() const { return heightOffset_; }
    void setHeightOffset(float h) { heightOffset_ = h; }

private:
    float radius_ = 0.5f;
    float opacity_ = 0.55f;
    float heightOffset_ = 0.f;
};

}  // namespace zs
