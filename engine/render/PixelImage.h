// An 8-bit RGBA picture in memory, top row first: screenshots and read-backs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zs {

struct PixelImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;

    bool empty() const { return width <= 0 || height <= 0; }
    /// Pixel (x, y) from the top-left; no range check.
    const uint8_t* at(int x, int y) const { return &rgba[(size_t(y) * width + x) * 4]; }
};

}  // namespace zs
