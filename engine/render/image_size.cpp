#include "engine/render/image_size.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "engine/core/asset_file.h"

namespace pobbly {

namespace {

uint32_t bigEndian(const unsigned char* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

}  // namespace

bool readPngSize(const std::string& file, int& width, int& height) {
  // The 8-byte signature, then the IHDR chunk: its length (13), its type, width and height.
  static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  // Through the platform's asset reading: on Android the pack is the APK's assets, no files.
  std::string bytes;
  if (!readAssetHead(file, 24, bytes) || bytes.size() < 24) return false;
  const auto* head = reinterpret_cast<const unsigned char*>(bytes.data());
  if (std::memcmp(head, kSignature, 8) != 0 || bigEndian(head + 8) != 13 || std::memcmp(head + 12, "IHDR", 4) != 0)
    return false;
  const uint32_t w = bigEndian(head + 16), h = bigEndian(head + 20);
  // The format allows 1 to 2^31 - 1.
  if (w == 0 || h == 0 || w > 0x7fffffffu || h > 0x7fffffffu) return false;
  width = int(w);
  height = int(h);
  return true;
}

bool pictureSizeAllowed(const std::string& file, std::string* why) {
  int w = 0, h = 0;
  if (!readPngSize(file, w, h) || (w <= kMaxPictureWidth && h <= kMaxPictureHeight)) return true;
  if (why)
    *why = std::to_string(w) + " x " + std::to_string(h) + " pixels, over the " + std::to_string(kMaxPictureWidth) +
           " x " + std::to_string(kMaxPictureHeight) + " this program reads";
  return false;
}

}  // namespace pobbly
