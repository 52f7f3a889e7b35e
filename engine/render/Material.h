// How a surface looks: base colour, a tint ("_Color") and an emission colour ("_EmissionColor"),
// plus a few switches. Materials are shared by std::shared_ptr: a change to a shared material
// shows on every renderer that uses it; MeshRenderer::material() hands out a per-object copy.
#pragma once

#include "engine/core/Math.h"

#include <memory>
#include <string>
#include <string_view>

namespace zs {

class Material {
public:
    /// Names of the colour properties game code sets by name.
    static constexpr std::string_view kColor = "_Color";
    static constexpr std::string_view kEmissionColor = "_EmissionColor";

    explicit Material(const Color& baseColor = {1.f, 1.f, 1.f, 1.f}, std::string name = {});

    /// A copy with its own state, named "<name> (Instance)".
    std::shared_ptr<Material> clone() const;

    /// The surface's own colour (sRGB-ish 0..1; alpha below 1 makes it blend).
    const Color& baseColor() const { return baseColor_; }
    void setBaseColor(const Color& c) { baseColor_ = c; }
    /// The tint "_Color", white by default, multiplied into the base colour.
    const Color& color() const { return tint_; }
    void setColor(const Color& c) { tint_ = c; }
    /// The emission "_EmissionColor", black by default, added after lighting.
    const Color& emissionColor() const { return emission_; }
    void setEmissionColor(const Color& c) { emission_ = c; }

    /// Sets "_Color" or "_EmissionColor"; another name logs a warning and changes nothing.
    void setColor(std::string_view property, const Color& c);
    /// Reads "_Color" or "_EmissionColor"; another name logs a warning and returns black.
    Color getColor(std::string_view property) const;
    bool hasProperty(std::string_view property) const;

    /// Base colour times tint: what the shader lights.
    Color albedo() const { return baseColor_ * tint_; }

    /// Lit by sun, ambient and point lights (true) or drawn in its own colour (effects).
    bool lit() const { return lit_; }
    void setLit(bool lit) { lit_ = lit; }
    /// Strength of the sun's highlight, 0..1.
    float specular() const { return specular_; }
    void setSpecular(float s) { specular_ = Clamp01(s); }

    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }

private:
    Color baseColor_;
    Color tint_{1.f, 1.f, 1.f, 1.f};
    Color emission_{0.f, 0.f, 0.f, 1.f};
    bool lit_ = true;
    float specular_ = 0.15f;
    std::string name_;
};

using MaterialPtr = std::shared_ptr<Material>;

}  // namespace zs
