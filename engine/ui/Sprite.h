// An image for UI widgets: RGBA pixels made in code (no image files). A widget without a
// sprite draws as a solid colour. The UI drawer uploads each sprite once, when first drawn.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zs {

class Sprite {
public:
    /// `rgba` holds width × height × 4 bytes, top row first; a wrong size gives a white 1 × 1 sprite
    /// with an error line.
    Sprite(std::string name, int width, int height, std::vector<uint8_t> rgba);

    /// A white disc with a soft edge (round markers, radar dots, gauges).
    static std::shared_ptr<const Sprite> circle(int size = 64);
    /// A white ring of the given thickness (in pixels of the sprite).
    static std::shared_ptr<const Sprite> ring(int size = 64, int thickness = 8);
    /// A white rectangle with rounded corners (panels, buttons).
    static std::shared_ptr<const Sprite> roundedRect(int size = 64, int radius = 12);

    const std::string& name() const { return name_; }
    int width() const { return width_; }
    int height() const { return height_; }
    const std::vector<uint8_t>& pixels() const { return rgba_; }

private:
    std::string name_;
    int width_ = 1;
    int height_ = 1;
    std::vector<uint8_t> rgba_;
};

using SpritePtr = std::shared_ptr<const Sprite>;

}  // namespace zs
