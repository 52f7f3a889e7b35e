/*
 * Checks that a picture holds enough RGBA bytes, then has stb_image_write, compiled into this
 * source, encode it.
 */
#include "engine/platform/PngWriter.h"

#include "engine/core/Log.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

namespace zs {

bool writePng(const PixelImage& image, const std::string& path) {
    // Widening to size_t first keeps the product out of int arithmetic; 2x2 pixels need 16 bytes.
    if (image.empty() || image.rgba.size() < size_t(image.width) * image.height * 4) {
        logError("Screenshot '", path, "': no picture to write");
        return false;
    }
    if (!stbi_write_png(path.c_str(), image.width, image.height, 4, image.rgba.data(),
                        image.width * 4)) {
        logError("Screenshot '", path, "' could not be written");
        return false;
    }
    logInfo("Screenshot saved to ", path);
    return true;
}

}  // namespace zs
