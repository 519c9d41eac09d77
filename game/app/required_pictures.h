// The pictures the game cannot be played without: checked when a world starts, so that a
// damaged asset pack stops the program with the file's name instead of showing an empty board.
#pragma once

#include <string>

namespace pobbly::game {

struct RequiredPicture {
  const char* path;  // under the assets root
  const char* what;  // its name in messages
};

// Every one decodes, or error says "FILE: the tile sheet is missing" (or "... is not a picture
// this program can read").
bool checkRequiredPictures(const std::string& assetsDir, std::string& error);

}  // namespace pobbly::game
