// A light: the directional sun (its rotation's forward is where the light travels) with a
// shadow map that a level switches on or off, or a point light with a range and intensity.
#pragma once

#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/TypeBuilder.h"

#include <algorithm>

namespace zs {

enum class LightType { Directional, Point };

/// Unity-style names: None, or a shadow map (Hard and Soft draw the same filtered map).
enum class LightShadows { None, Hard, Soft };

class Light : public Component {
public:
    static void describe(TypeBuilder<Light>& t);
    void onEnable() override;
    void onDisable() override;

    LightType type() const { return type_; }
    void setType(LightType type) { type_ = type; }
    const Color& color() const { return color_; }
    void setColor(const Color& c) { color_ = c; }
    float intensity() const { return intensity_; }
    void setIntensity(float i) { intensity_ = std::max(0.f, i); }
    /// Reach of a point light in world units (light falls to zero there).
    float range() const { return range_; }
    void setRange(float r) { range_ = std::max(0.f, r); }
    /// For the sun: whether it casts shadows with a shadow map.
    LightShadows shadows() const { return shadows_; }
    void setShadows(LightShadows s) { shadows_ = s; }
    /// 0..1, how dark shadows are.
    float shadowStrength() const { return shadowStrength_; }
    void setShadowStrength(float s) { shadowStrength_ = Clamp01(s); }

private:
    LightType type_ = LightType::Directional;
    Color color_{1.f, 0.96f, 0.88f, 1.f};
    float intensity_ = 1.f;
    float range_ = 10.f;
    LightShadows shadows_ = LightShadows::Soft;
    float shadowStrength_ = 0.8f;
};

}  // namespace zs
