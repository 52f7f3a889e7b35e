// The names the game reads input by ("Horizontal", "Fire1", ...) and the keys, mouse buttons
// and mouse axes behind each. The desktop defaults are written once, in defaults(); a small
// settings file can override them.
//
// Settings file, one binding a line ('#' starts a comment):
//   button Fire1 = mouse 0, left ctrl        # held while any of these is held
//   axis Horizontal = d, right | a, left     # +1 for the keys left of '|', -1 for the right
//   axis Mouse X = mouse x * 0.1             # mouse x / mouse y / wheel, times a scale
//   axis Aim = mouse 1                       # 1 while the button is held
// Key names are lower case as the platform reports them ("left shift", "space", "f").
// A line for a name replaces that name's binding; bad lines are warnings and are skipped.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zs {

/// A source of an axis or button: a key, a mouse button, or a mouse motion axis.
struct InputSource {
    enum class Kind { Key, MouseButton, MouseX, MouseY, Wheel };
    Kind kind = Kind::Key;
    std::string key;      ///< Key
    int button = 0;       ///< MouseButton: 0 left, 1 right, 2 middle
    float scale = 1.f;    ///< multiplies the source's value
};

struct InputBinding {
    std::string name;
    bool isAxis = false;
    /// Sources adding +value (buttons: any of them held).
    std::vector<InputSource> positive;
    /// Axes only: sources adding -value.
    std::vector<InputSource> negative;
};

class InputBindings {
public:
    /// The desktop defaults (see the README's key table).
    static InputBindings defaults();

    /// Applies a settings file; false (and a warning) when it cannot be read.
    bool loadFile(const std::string& path);
    /// Applies settings text; returns how many lines were applied. `origin` names it in warnings.
    int parse(std::string_view text, const std::string& origin = "bindings");

    /// The binding named `name`, or nullptr.
    const InputBinding* find(std::string_view name) const;
    /// Adds or replaces.
    void set(InputBinding binding);
    const std::vector<InputBinding>& all() const { return bindings_; }

private:
    std::vector<InputBinding> bindings_;
};

}  // namespace zs
