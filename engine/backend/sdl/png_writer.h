// Writes RGBA pixels as a PNG file through SDL_image.
#pragma once

#include <string>

#include "engine/render/renderer.h"

namespace pobbly {

// False when the image is empty or the file could not be written.
bool savePngImage(const Image& image, const std::string& path);

}  // namespace pobbly
