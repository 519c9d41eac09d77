// Writes RGBA pixels as a PNG file (the platform's savePng).
#pragma once

#include <string>

#include "engine/render/renderer.h"

namespace pobbly {

// False when the image is empty or the file could not be written (error says why).
bool savePngImage(const Image& image, const std::string& path, std::string* error = nullptr);

}  // namespace pobbly
