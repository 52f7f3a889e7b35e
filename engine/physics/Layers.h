// The 32 named collision layers and the matrix of which layers collide. Every collider sits on
// one layer; queries take a 32-bit mask of layers (bit n = layer n).
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace zs {

class Layers {
public:
    static constexpr int kCount = 32;
    static constexpr uint32_t kAllLayers = 0xffffffffu;
    static constexpr int kDefault = 0;
    static constexpr int kIgnoreRaycast = 2;
    /// What a query sees when given no mask: every layer but "Ignore Raycast".
    static constexpr uint32_t kDefaultRaycastLayers = ~(1u << kIgnoreRaycast);

    /// The default names ("Default", "TransparentFX", "Ignore Raycast", "Water", "UI", "Player",
    /// "Enemy", "noCollision", "radarTrigger"; the other slots are free) and a matrix in which
    /// every layer collides with every layer.
    Layers();

    /// The shared read-only default table, for code that needs a layer number without a world.
    static const Layers& defaults();

    /// Name of a layer; empty for a free slot or a number outside 0..31.
    const std::string& name(int layer) const;
    /// Number of the layer with that name, or -1.
    int nameToLayer(std::string_view name) const;
    /// Names a layer (an empty name frees it). Logs an error and returns false for a number
    /// outside 0..31 or a name already used by another layer.
    bool setName(int layer, std::string name);
    /// Mask with the bits of the named layers; unknown names are logged and skipped.
    uint32_t mask(std::initializer_list<std::string_view> names) const;

    /// Whether colliders on layers a and b collide (and see each other as triggers).
    bool collides(int a, int b) const;
    /// Sets both entries (a, b) and (b, a) of the matrix.
    void setCollision(int a, int b, bool collide);
    void ignoreCollision(int a, int b, bool ignore = true) { setCollision(a, b, !ignore); }
    /// Mask of the layers that `layer` collides with.
    uint32_t collisionMask(int layer) const;

private:
    std::array<std::string, kCount> names_;
    std::array<uint32_t, kCount> matrix_{};
};

}  // namespace zs
