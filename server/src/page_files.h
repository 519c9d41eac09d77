// The leaderboard page's files, built into the program so that it serves them wherever it runs.
#pragma once

#include <span>
#include <string_view>

namespace rankd {

struct PageFile {
  std::string_view path;  // as requested, "/" for the page itself
  std::string_view contentType;
  std::string_view body;
};

std::span<const PageFile> pageFiles();

}  // namespace rankd
