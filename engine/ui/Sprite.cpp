/*
 * Builds white images in memory whose shape lives only in the alpha channel. Each shape function
 * supplies a formula for how much of a pixel is covered, and coverageSprite() samples it at every
 * pixel centre and passes the bytes to the constructor, which checks their size.
 */
#include "engine/ui/Sprite.h"

#include "engine/core/Log.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace zs {

Sprite::Sprite(std::string name, int width, int height, std::vector<uint8_t> rgba)
    : name_(std::move(name)), width_(width), height_(height), rgba_(std::move(rgba)) {
    // The sign tests come first, so the casts to size_t see positive numbers; multiplying as
    // size_t avoids int overflow.
    if (width_ <= 0 || height_ <= 0 || rgba_.size() != size_t(width_) * size_t(height_) * 4) {
        logError("Sprite \"", name_, "\" has ", rgba_.size(), " bytes for ", width_, " x ", height_, " pixels; using white");
        width_ = height_ = 1;
        rgba_ = {255, 255, 255, 255};
    }
}

namespace {
// White pixels whose alpha is coverage(x, y) for pixel centres in -1..1.
std::shared_ptr<const Sprite> coverageSprite(std::string name, int size, const std::function<float(float, float)>& coverage) {
    size = std::clamp(size, 2, 1024);
    std::vector<uint8_t> px(size_t(size) * size_t(size) * 4, 255);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            float u = (float(x) + 0.5f) / float(size) * 2.f - 1.f;
            float v = (float(y) + 0.5f) / float(size) * 2.f - 1.f;
            // Only the fourth byte changes, and adding 0.5 rounds to the nearest level: coverage
            // 0.5 gives 128.
            px[(size_t(y) * size_t(size) + size_t(x)) * 4 + 3] = uint8_t(std::clamp(coverage(u, v), 0.f, 1.f) * 255.f + 0.5f);
        }
    }
    return std::make_shared<Sprite>(std::move(name), size, size, std::move(px));
}
}  // namespace

std::shared_ptr<const Sprite> Sprite::circle(int size) {
    // One pixel's width in -1..1 units, 0.03125 for size 64, so the rim fades over one pixel.
    float edge = 2.f / float(std::max(size, 2));
    return coverageSprite("circle", size, [edge](float u, float v) { return (1.f - std::sqrt(u * u + v * v)) / edge; });
}

std::shared_ptr<const Sprite> Sprite::ring(int size, int thickness) {
    float edge = 2.f / float(std::max(size, 2));
    // Size 64 and thickness 8 put the inner rim at 0.75.
    float inner = 1.f - 2.f * float(thickness) / float(std::max(size, 2));
    return coverageSprite("ring", size, [edge, inner](float u, float v) {
        float r = std::sqrt(u * u + v * v);
        return std::min((1.f - r) / edge, (r - inner) / edge);
    });
}

std::shared_ptr<const Sprite> Sprite::roundedRect(int size, int radius) {
    float edge = 2.f / float(std::max(size, 2));
    float rad = 2.f * float(radius) / float(std::max(size, 2));
    return coverageSprite("rounded", size, [edge, rad](float u, float v) {
        // Distance past the inner box that the corner circles are centred on. Along a straight
        // side one part is 0, leaving the plain distance to that side.
        float dx = std::max(std::fabs(u) - (1.f - rad), 0.f), dy = std::max(std::fabs(v) - (1.f - rad), 0.f);
        return (rad - std::sqrt(dx * dx + dy * dy)) / edge;
    });
}

}  // namespace zs
