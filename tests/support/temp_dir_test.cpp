/*
 * Checks the two lifetimes of temporary folders, kept and scoped, and the exception when the base
 * is missing; each test nests its folders in a TempDir, whose destructor clears up even the kept
 * ones.
 */
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace pobbly {
namespace {

namespace fs = std::filesystem;

TEST(TempDir, FoldersMadeSideBySideAreEachTheirOwnAndOnlyTheKeptOneStays) {
  TempDir base;
  fs::path kept, removed;
  {
    kept = makeFolderOfItsOwn("pictures", base.path);
    const fs::path again = makeFolderOfItsOwn("pictures", base.path);
    TempDir scratch("scratch", base.path);
    removed = scratch.path;
    // Gives the destructor a folder that is not empty, so removal has to be recursive.
    scratch.write("file", "x");
    EXPECT_NE(kept, again);
    for (const fs::path& made : {kept, again, scratch.path}) {
      EXPECT_EQ(made.parent_path(), base.path);
      EXPECT_TRUE(fs::is_directory(made));
    }
    EXPECT_TRUE(kept.filename().string().starts_with("pictures-"));
    EXPECT_TRUE(fs::is_empty(kept));
  }
  EXPECT_TRUE(fs::is_directory(kept));
  EXPECT_FALSE(fs::exists(removed));
}

TEST(TempDir, ABaseFolderThatIsNotThereIsSaidNotCrashedOn) {
  TempDir base;
  const fs::path missing = base.path / "not-there";
  try {
    makeFolderOfItsOwn("bench", missing);
    FAIL() << "a folder was made under a base that is not there";
  } catch (const std::runtime_error& error) {
    // The message ends with the mkdtemp pattern, which begins with the missing base's path.
    EXPECT_NE(std::string(error.what()).find(missing.string()), std::string::npos) << error.what();
  }
  // The throw comes from the member initialiser, so no destructor runs.
  EXPECT_THROW(TempDir("bench", missing), std::runtime_error);
}

}  // namespace
}  // namespace pobbly
