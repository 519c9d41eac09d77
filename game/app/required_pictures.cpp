#include "game/app/required_pictures.h"

#include <filesystem>
#include <fstream>
#include <string_view>

#include "engine/render/image_io.h"
#include "engine/render/image_size.h"
#include "game/play/game_scene_constants.h"

namespace pobbly::game {

namespace {

// The tile sheet holds every tile; without it a board has nothing to show and no game ends.
constexpr RequiredPicture kRequiredPictures[] = {
    {kTileSheet, "the tile sheet"},
};

// A PNG file that does not end with its IEND chunk was cut short. Said before decoding, since
// the decoder would print a message of its own about the missing data.
bool cutShortPng(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  char head[8] = {};
  if (!in.read(head, 8) || std::string_view(head, 8) != std::string_view("\x89PNG\r\n\x1a\n", 8)) return false;
  char tail[12] = {};
  in.seekg(-12, std::ios::end);
  return !in.read(tail, 12) || std::string_view(tail + 4, 4) != "IEND";
}

}  // namespace

bool checkRequiredPictures(const std::string& assetsDir, std::string& error) {
  for (const RequiredPicture& picture : kRequiredPictures) {
    const std::string file = assetsDir + "/" + picture.path;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) {
      error = file + ": " + picture.what + " is missing";
      return false;
    }
    if (cutShortPng(file)) {
      error = file + ": " + picture.what + " is cut short";
      return false;
    }
    std::string why;
    if (!pictureSizeAllowed(file, &why)) {
      error = file + ": " + picture.what + " is " + why;
      return false;
    }
    Image image;
    std::string reason;
    if (!loadImage(file, image, &reason) || image.empty()) {
      // The decoder's reason, without the file it names again.
      if (reason.rfind(file + ": ", 0) == 0) reason.erase(0, file.size() + 2);
      error = file + ": " + picture.what + " is not a picture this program can read" +
              (reason.empty() ? "" : " (" + reason + ")");
      return false;
    }
  }
  return true;
}

}  // namespace pobbly::game
