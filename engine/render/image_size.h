// A picture's size read from its file's header, without decoding it: the size is all a sprite
// needs until the picture is first drawn.
#pragma once

#include <string>

namespace pobbly {

// The largest picture this program decodes: four times the pack's largest on each side (the
// help picture's height, 1420, and the quit prompt's width, 500). A picture's size is read from
// its header first, so a huge one is refused before it takes gigabytes.
inline constexpr int kMaxPictureWidth = 4 * 500;
inline constexpr int kMaxPictureHeight = 4 * 1420;

// The width and height of a PNG file from its header (read through readAssetHead, so an
// asset of the platform's too); false for a file that is missing or not a PNG (its size is
// then known only by decoding it).
bool readPngSize(const std::string& file, int& width, int& height);

// Whether the picture in the file may be decoded: a PNG whose header gives a size over the
// bound may not, and `why` then says "W x H pixels, over the W x H this program reads".
// Files that are no PNG are left to the decoder.
bool pictureSizeAllowed(const std::string& file, std::string* why = nullptr);

}  // namespace pobbly
