// Restoring the saved board from any text: it never crashes or hangs, every restored cell is
// empty or an unfrozen tile code, and saving what was restored restores it again unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "game/store/saved_game.h"

using namespace pobbly::game;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  Codes board = restoreBoard(text);
  for (int code : board)
    if (code != kEmpty && (code < 0 || code > 19 || thawedCode(code) != code)) std::abort();
  std::string saved = archiveText(board);
  if (saved.size() > kArchiveMaxBytes || restoreBoard(saved) != board) std::abort();
  return 0;
}
