// Named builders of object trees (player, zombies, effects, UI rows). Creating by name is what
// networked creation sends, so every peer registers the same templates.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zs {

class Object;
class Scene;

class Templates {
public:
    /// Builds the tree in `scene` and returns its root. Components added here get awake and
    /// onEnable only after the builder returns and the root is placed (Scene::instantiate).
    using Builder = std::function<Object&(Scene&)>;

    /// Adds or replaces the template `name`.
    void add(std::string name, Builder builder);
    bool has(std::string_view name) const;
    /// The builder, or nullptr.
    const Builder* find(std::string_view name) const;
    /// Registered names, sorted.
    std::vector<std::string> names() const;

private:
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    std::unordered_map<std::string, Builder, Hash, std::equal_to<>> builders_;
};

}  // namespace zs
