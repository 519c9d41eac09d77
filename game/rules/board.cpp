/*
 * Converts between the flat code array, numbered column by column, and text drawn row by row from
 * the top. For kEmpty and codes 0 to 19 the two character functions undo each other, so such a
 * board survives the round trip.
 */
#include "game/rules/board.h"

namespace pobbly::game {

Codes emptyBoard() {
  Codes codes;
  codes.fill(kEmpty);
  return codes;
}

char codeChar(int code) {
  if (code == kEmpty) return '.';
  if (code >= 0 && code <= 9) return static_cast<char>('0' + code);
  if (code >= 10 && code < kCodes) return static_cast<char>('a' + code - 10);
  return '?';
}

int codeOfChar(char ch) {
  if (ch >= '0' && ch <= '9') return ch - '0';
  if (ch >= 'a' && ch < 'a' + (kCodes - 10)) return 10 + (ch - 'a');
  // The '?' that codeChar writes for an unknown code ends up here too and reads back as an empty
  // cell.
  return kEmpty;
}

std::string rowText(const Row& row) {
  std::string text;
  for (int code : row) text += codeChar(code);
  return text;
}

std::vector<std::string> boardRows(const Codes& codes) {
  std::vector<std::string> rows;
  for (int r = kRows - 1; r >= 0; --r) {
    std::string row;
    for (int c = 0; c < kColumns; ++c) row += codeChar(codes[cellIndex(c, r)]);
    rows.push_back(std::move(row));
  }
  return rows;
}

Codes boardFromRows(const std::vector<std::string_view>& rowsTopFirst) {
  Codes codes = emptyBoard();
  // The last row given lands on row 0: two rows start at r = 1, while with ten the first has r = 9
  // and is skipped.
  int r = static_cast<int>(rowsTopFirst.size()) - 1;
  for (std::string_view row : rowsTopFirst) {
    if (r >= 0 && r < kRows)
      for (int c = 0; c < kColumns && c < static_cast<int>(row.size()); ++c)
        codes[cellIndex(c, r)] = codeOfChar(row[c]);
    --r;
  }
  return codes;
}

}  // namespace pobbly::game
