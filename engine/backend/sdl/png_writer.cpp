/*
 * Forwards to savePng, handing its result and error text straight back.
 */
#include "engine/backend/sdl/png_writer.h"

#include "engine/render/image_io.h"

namespace pobbly {

bool savePngImage(const Image& image, const std::string& path, std::string* error) {
  return savePng(image, path, error);
}

}  // namespace pobbly
