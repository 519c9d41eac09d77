// The board value: tile codes of the 8 x 9 cells, and the board as text.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "game/rules/tile_code.h"

namespace pobbly::game {

inline constexpr int kColumns = 8;
inline constexpr int kRows = 9;
inline constexpr int kCells = kColumns * kRows;

// Cells are numbered column by column, row 0 (the bottom row) first.
constexpr int cellIndex(int c, int r) { return c * kRows + r; }
constexpr int columnOf(int cell) { return cell / kRows; }
constexpr int rowOf(int cell) { return cell % kRows; }

// Tile codes by cell index; kEmpty where a cell is empty.
using Codes = std::array<int, kCells>;
// Selection marks by cell index (1 marked).
using Marks = std::array<uint8_t, kCells>;
// One code per column, such as the waiting row.
using Row = std::array<int, kColumns>;

Codes emptyBoard();

// The board as text, one character a cell: '.' empty, '0'-'9' codes 0 to 9, 'a'-'j' codes 10
// to 19 ('?' for anything else). Dumps, tests and the bot all read and write this form.
char codeChar(int code);
// The code a character stands for; kEmpty for '.' and for any character that names no code.
int codeOfChar(char ch);
// A row of codes as text, column 0 first.
std::string rowText(const Row& row);
// The nine rows of the board as text, the top row first.
std::vector<std::string> boardRows(const Codes& codes);
// The board that rows of text draw, the top row first: the last row given is row 0, rows not
// given are empty, and so are cells past a row's end.
Codes boardFromRows(const std::vector<std::string_view>& rowsTopFirst);

}  // namespace pobbly::game
