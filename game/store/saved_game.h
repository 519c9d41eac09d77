// The saved board as text: a JSON array of 8 columns (column 0 first), each an array of 9
// numbers (row 0 first); 0 is an empty cell and k >= 1 a tile of code k - 1. Plain functions with
// no engine in them, so that restoring can be tested and fuzzed on its own.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "game/rules/board.h"

namespace pobbly::game {

// Texts longer than this are not read at all: a saved board is about 1.3 KB.
inline constexpr size_t kArchiveMaxBytes = 64 * 1024;
// Containers nested deeper than a cell are dropped while parsing (their kind is all that counts).
inline constexpr int kArchiveKeptDepth = 2;

// The indented JSON text of a board (codes column * 9 + row, kEmpty where a cell is empty).
// Frozen tiles are written thawed, since a freeze is not part of the saved game.
std::string archiveText(const Codes& codes);

// The board a text restores. Cells are read column by column, row 0 first; restoring stops at
// the first missing column, a column that is not an array, a missing cell, or a cell that is an
// array or an object, and every later cell stays empty. A cell whose value is not an integer
// from 1 to 20 stays empty and reading goes on. Frozen codes come back thawed. A text that is
// not JSON, or is longer than kArchiveMaxBytes, restores nothing.
Codes restoreBoard(std::string_view text);

}  // namespace pobbly::game
