/*
 * Gives access to tint and emission by property name, and makes independent copies. The setter,
 * the getter and hasProperty each compare against the same two constants, so a new property must
 * be added to all three.
 */
#include "engine/render/Material.h"

#include "engine/core/Log.h"

namespace zs {

Material::Material(const Color& baseColor, std::string name)
    : baseColor_(baseColor), name_(std::move(name)) {}

std::shared_ptr<Material> Material::clone() const {
    auto copy = std::make_shared<Material>(*this);
    // Cloning a clone adds the suffix again: "Red (Instance) (Instance)".
    copy->name_ = name_ + " (Instance)";
    return copy;
}

bool Material::hasProperty(std::string_view property) const {
    return property == kColor || property == kEmissionColor;
}

void Material::setColor(std::string_view property, const Color& c) {
    if (property == kColor)
        tint_ = c;
    else if (property == kEmissionColor)
        emission_ = c;
    else
        logWarning("Material '", name_, "' has no colour property '", property, "'");
}

Color Material::getColor(std::string_view property) const {
    if (property == kColor) return tint_;
    if (property == kEmissionColor) return emission_;
    logWarning("Material '", name_, "' has no colour property '", property, "'");
    // Opaque black: alpha is 1, not 0.
    return {0.f, 0.f, 0.f, 1.f};
}

}  // namespace zs
