// Decoding and writing pictures through SDL_image. Works without SDL's video subsystem, so
// tests and the headless backend can load assets anywhere.
#pragma once

#include <string>

#include "engine/render/renderer.h"

struct SDL_Surface;

namespace pobbly {

// Decodes any format SDL_image knows into RGBA8, top row first. On failure out is left empty
// and error (when given) says why.
bool loadImage(const std::string& file, Image& out, std::string* error = nullptr);

// Copies a surface of any pixel format into RGBA8, top row first.
bool imageFromSurface(SDL_Surface* surface, Image& out);

// Writes RGBA8 pixels as a PNG file.
bool savePng(const Image& image, const std::string& file);

}  // namespace pobbly
