// Which pack the desktop program reads: the locale or --lang chooses English or Chinese.
#include "host/desktop/window/asset_packs.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <map>
#include "tests/support/temp_dir.h"

namespace pobbly {
namespace {

// The expected values fix the order of precedence: LC_ALL beats both LANG and LC_MESSAGES, a
// filled LANGUAGE beats LANG and is judged by its first entry, and an empty LANGUAGE counts as
// unset. French and C both fall back to Chinese.
TEST(AssetPacks, TheLocaleAsksForEnglishOrLeavesChinese) {
  struct Case {
    std::map<std::string, std::string> env;
    const char* want;
  };
  const Case cases[] = {
      {{}, "zh"},
      {{{"LANG", "en_GB.UTF-8"}}, "en"},
      {{{"LANG", "zh_CN.UTF-8"}}, "zh"},
      {{{"LANG", "C.UTF-8"}}, "zh"},
      {{{"LANG", "fr_FR.UTF-8"}}, "zh"},
      {{{"LANG", "zh_CN.UTF-8"}, {"LC_ALL", "en_US.UTF-8"}}, "en"},
      {{{"LC_ALL", "zh_TW.UTF-8"}, {"LC_MESSAGES", "en_US.UTF-8"}}, "zh"},
      {{{"LANGUAGE", "en_GB:zh_CN"}, {"LANG", "zh_CN.UTF-8"}}, "en"},
      {{{"LANGUAGE", ""}, {"LANG", "en_US"}}, "en"},
  };
  for (const Case& c : cases) {
    auto getenv = [&](const char* name) -> const char* {
      auto it = c.env.find(name);
      // An absent variable gives null, as the C library's getenv does, while a variable set to
      // nothing gives an empty string. The pointer stays good because the case's map outlives the
      // call.
      return it == c.env.end() ? nullptr : it->second.c_str();
    };
    std::string env;
    for (auto& [k, v] : c.env) env += k + "=" + v + " ";
    EXPECT_EQ(languageFromEnvironment(getenv), c.want) << env;
  }
}

TEST(AssetPacks, EnglishIsThePackBesideTheChineseOneWhenItIsThere) {
  TempDir temp;
  const std::filesystem::path& dir = temp.path;
  std::filesystem::create_directories(dir / "pack");
  std::string zh = (dir / "pack").string();
  // This must run before pack-en is created below, or the fallback is not exercised.
  EXPECT_EQ(packForLanguage(zh, "en"), zh) << "no English pack: the Chinese one";
  std::filesystem::create_directories(dir / "pack-en");
  EXPECT_EQ(packForLanguage(zh, "en"), (dir / "pack-en").string());
  // A trailing slash must not turn the sibling's name into pack/-en.
  EXPECT_EQ(packForLanguage(zh + "/", "en"), (dir / "pack-en").string());
  EXPECT_EQ(packForLanguage(zh, "zh"), zh);
}

}  // namespace
}  // namespace pobbly
