// The window's size and fullscreen state kept in the data directory between runs.
#include "host/desktop/window/window_state.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/temp_dir.h"

namespace pobbly {
namespace {

// States go through saveWindowState into a file in a fresh folder and back through
// loadWindowState, which must give nothing when the file is absent or its size unusable; the
// second save replaces the first, and no .tmp file may stay behind.
TEST(WindowState, WhatIsSavedComesBack) {
  TempDir dir;
  EXPECT_FALSE(loadWindowState(dir.str())) << "no file: the window fits the screen";
  for (WindowState s : {WindowState{540, 960, true}, WindowState{300, 534, false}}) {
    ASSERT_TRUE(saveWindowState(dir.str(), s));
    auto back = loadWindowState(dir.str());
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, s);
  }
  EXPECT_FALSE(std::filesystem::exists(dir.file(std::string(kWindowStateFile) + ".tmp")));
}

TEST(WindowState, AFileOutOfReasonIsIgnored) {
  for (const char* text :
       {"", "width 0\nheight 900\n", "width 500\n", "width -3\nheight 5\n", "width 99999\nheight 900\n", "garbage"}) {
    TempDir dir;
    dir.write(kWindowStateFile, text);
    EXPECT_FALSE(loadWindowState(dir.str())) << text;
  }
  TempDir dir;
  // The order of lines does not matter and an unknown key is skipped, whereas a missing dimension
  // rejects the file.
  dir.write(kWindowStateFile, "fullscreen 1\nunknown 7\nwidth 500\nheight 890\n");
  auto s = loadWindowState(dir.str());
  ASSERT_TRUE(s);
  EXPECT_EQ(*s, (WindowState{500, 890, true}));
}

}  // namespace
}  // namespace pobbly
