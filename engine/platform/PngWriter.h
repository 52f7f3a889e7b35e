// Saves images as PNG files: screenshots of the back buffer.
#pragma once

#include "engine/render/PixelImage.h"

#include <string>

namespace zs {

/// Writes `image` to `path`; false after an error line when it is empty or cannot be written.
bool writePng(const PixelImage& image, const std::string& path);

}  // namespace zs
