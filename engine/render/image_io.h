// Decoding and writing pictures. Each platform brings the implementation: SDL_image on the
// desktop (engine/backend/sdl/sdl_image_io.cpp, no video subsystem needed, so tests and the
// headless backend load assets anywhere), stb_image in the browser (engine/backend/web).
#pragma once

#include <string>

#include "engine/render/renderer.h"

namespace pobbly {

// Decodes a picture file into RGBA8, top row first. On failure out is left empty and error
// (when given) says why.
bool loadImage(const std::string& file, Image& out, std::string* error = nullptr);

// Called by a thread of our own that decoded pictures (Texture::decodeAhead) as it ends: the
// decoder lets go of what it keeps for that thread (SDL's text of the last error).
void endImageThread();

// Writes RGBA8 pixels as a PNG file, every write checked to the file's close; on failure error
// (when given) says "FILE: reason".
bool savePng(const Image& image, const std::string& file, std::string* error = nullptr);

}  // namespace pobbly
