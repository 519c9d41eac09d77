// The window's size and fullscreen state kept in the data directory between runs.
#include "host/desktop/window_state.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

namespace pobbly {
namespace {

// Saves WindowState values into a throwaway directory and loads them back, then feeds the loader
// hand-written files that it must refuse or accept. Each TempDir owns a fresh directory and
// deletes it with its contents, so no case sees another's file.
struct TempDir {
  std::string path;
  TempDir() {
    // mkdtemp writes the chosen name over the X's, so this must be a writable array, not a
    // literal.
    char tmpl[] = "/tmp/pobbly-window-XXXXXX";
    path = mkdtemp(tmpl);
  }
  ~TempDir() { std::filesystem::remove_all(path); }
  void write(const std::string& text) { std::ofstream(path + "/" + kWindowStateFile) << text; }
};

TEST(WindowState, WhatIsSavedComesBack) {
  TempDir dir;
  EXPECT_FALSE(loadWindowState(dir.path)) << "no file: the window fits the screen";
  // The second save goes over the first in the same directory.
  for (WindowState s : {WindowState{540, 960, true}, WindowState{300, 534, false}}) {
    ASSERT_TRUE(saveWindowState(dir.path, s));
    auto back = loadWindowState(dir.path);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, s);
  }
  EXPECT_FALSE(std::filesystem::exists(dir.path + "/" + kWindowStateFile + ".tmp"));
}

TEST(WindowState, AFileOutOfReasonIsIgnored) {
  for (const char* text :
       {"", "width 0\nheight 900\n", "width 500\n", "width -3\nheight 5\n", "width 99999\nheight 900\n", "garbage"}) {
    TempDir dir;
    dir.write(text);
    EXPECT_FALSE(loadWindowState(dir.path)) << text;
  }
  TempDir dir;
  // Lines may come in another order, and an unknown key is skipped.
  dir.write("fullscreen 1\nunknown 7\nwidth 500\nheight 890\n");
  auto s = loadWindowState(dir.path);
  ASSERT_TRUE(s);
  EXPECT_EQ(*s, (WindowState{500, 890, true}));
}

}  // namespace
}  // namespace pobbly
