/*
 * Collects a group by recursion, with the caller's marks doubling as the record of visited cells.
 */
#include "game/rules/fill.h"

namespace pobbly::game {

namespace {
void fill(const Codes& codes, Marks& marks, int c, int r, std::vector<int>& out) {
  int here = cellIndex(c, r);
  // Marking comes before the neighbours are tried; otherwise two matching tiles would enter each
  // other without end.
  marks[here] = 1;
  out.push_back(here);
  const int code = codes[here];
  auto enter = [&](int nc, int nr) {
    int i = cellIndex(nc, nr);
    if (codes[i] != kEmpty && marks[i] == 0 && codesMatch(codes[i], code)) fill(codes, marks, nc, nr, out);
  };
  // The edge is checked before the index is formed, since a row past the top would index the next
  // column.
  if (c >= 1) enter(c - 1, r);
  if (c <= kColumns - 2) enter(c + 1, r);
  if (r <= kRows - 2) enter(c, r + 1);
  if (r >= 1) enter(c, r - 1);
}
}  // namespace

std::vector<int> fillGroup(const Codes& codes, Marks& marks, int c, int r) {
  std::vector<int> out;
  if (codes[cellIndex(c, r)] == kEmpty) return out;
  fill(codes, marks, c, r, out);
  return out;
}

}  // namespace pobbly::game
