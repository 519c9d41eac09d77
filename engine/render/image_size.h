// A picture's size read from its file's header, without decoding it: the size is all a sprite
// needs until the picture is first drawn.
#pragma once

#include <string>

namespace pobbly {

// The width and height of a PNG file from its header; false for a file that is missing or not
// a PNG (its size is then known only by decoding it).
bool readPngSize(const std::string& file, int& width, int& height);

}  // namespace pobbly
