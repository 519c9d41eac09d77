// The browser's picture decoding: stb_image from Debian's libstb-dev, reading the files of the
// preloaded pack; PNGs written with stb_image_write (screenshots into the page's file system).
#include <cstring>

#include "engine/render/image_io.h"
#include "engine/render/image_size.h"

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO_WARNINGS
#include <stb/stb_image.h>
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

namespace pobbly {

bool loadImage(const std::string& file, Image& out, std::string* error) {
  out = Image{};
  std::string why;
  if (!pictureSizeAllowed(file, &why)) {
    if (error) *error = file + ": " + why;
    return false;
  }
  int w = 0, h = 0, channels = 0;
  stbi_uc* pixels = stbi_load(file.c_str(), &w, &h, &channels, 4);
  if (!pixels) {
    if (error) *error = file + ": " + (stbi_failure_reason() ? stbi_failure_reason() : "cannot decode");
    return false;
  }
  out.width = w;
  out.height = h;
  out.rgba.assign(pixels, pixels + static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
  stbi_image_free(pixels);
  return true;
}

bool savePng(const Image& image, const std::string& file, std::string* error) {
  if (image.empty() || image.rgba.size() < static_cast<size_t>(image.width) * image.height * 4) {
    if (error) *error = file + ": no picture to write";
    return false;
  }
  if (stbi_write_png(file.c_str(), image.width, image.height, 4, image.rgba.data(), image.width * 4) == 0) {
    if (error) *error = file + ": cannot write the PNG file";
    return false;
  }
  return true;
}

void endImageThread() {}

}  // namespace pobbly
