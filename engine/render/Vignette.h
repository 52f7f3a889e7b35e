// The vignette screen effect: darkens the corners. Put it on the main camera's object; it shows
// while the component is enabled.
#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/TypeBuilder.h"

#include <algorithm>

namespace zs {

class Vignette : public Component {
public:
    static void describe(TypeBuilder<Vignette>& t) { t.field("intensity", &Vignette::intensity_); }

    /// 0..1.
    float intensity() const { return intensity_; }
    void setIntensity(float i) { intensity_ = Clamp01(i); }

private:
    float intensity_ = 0.35f;
};

}  // namespace zs
