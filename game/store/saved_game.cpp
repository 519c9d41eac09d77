#include "game/store/saved_game.h"

#include <cstdint>
#include <exception>
#include <nlohmann/json.hpp>

namespace pobbly::game {

namespace {

using Json = nlohmann::json;

// The tile code a cell's value stands for, or kEmpty: only the integers 1 to 20 name a tile.
// Non-negative integers parse as unsigned; negative ones, fractions, texts, booleans and null
// leave the cell empty.
int cellCode(const Json& value) {
  if (!value.is_number_unsigned()) return kEmpty;
  uint64_t v = value.get<uint64_t>();
  return v >= 1 && v <= 20 ? thawedCode(static_cast<int>(v) - 1) : kEmpty;
}

}  // namespace

std::string archiveText(const Codes& codes) {
  Json board = Json::array();
  for (int c = 0; c < kColumns; ++c) {
    Json column = Json::array();
    for (int r = 0; r < kRows; ++r) {
      int code = codes[cellIndex(c, r)];
      column.push_back(code < 0 ? 0 : thawedCode(code) + 1);
    }
    board.push_back(std::move(column));
  }
  return board.dump(4);
}

Codes restoreBoard(std::string_view text) {
  Codes board;
  board.fill(kEmpty);
  if (text.size() > kArchiveMaxBytes) return board;
  try {
    // Everything below a cell's own level is dropped as it is read: a cell that is an array or
    // an object only has to be recognised as one, and the tree stays shallow however deep the
    // text nests.
    Json::parser_callback_t keepShallow = [](int depth, Json::parse_event_t, Json&) {
      return depth <= kArchiveKeptDepth;
    };
    Json root = Json::parse(text.begin(), text.end(), keepShallow, /*allow_exceptions=*/false);
    if (!root.is_array()) return board;  // also a text that is not JSON ("123" is a number)
    for (int c = 0; c < kColumns; ++c) {
      if (static_cast<size_t>(c) >= root.size() || !root[c].is_array()) return board;
      const Json& column = root[c];
      for (int r = 0; r < kRows; ++r) {
        if (static_cast<size_t>(r) >= column.size()) return board;
        const Json& cell = column[r];
        if (cell.is_array() || cell.is_object()) return board;
        board[cellIndex(c, r)] = cellCode(cell);
      }
    }
  } catch (const std::exception&) {
    // Only the parse can throw (out of memory): the board then stays empty.
  }
  return board;
}

}  // namespace pobbly::game
