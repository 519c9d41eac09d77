/*
 * Picks the asset folder in steps: the language from the environment, the Chinese pack's place,
 * then its English sibling if that folder exists.
 */
#include "host/desktop/window/asset_packs.h"

#include <unistd.h>

#include <filesystem>
#include <system_error>

namespace pobbly {

namespace fs = std::filesystem;

std::string languageFromEnvironment(const std::function<const char*(const char*)>& getenv) {
  for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* v = getenv(name);
    if (!v || !*v) continue;
    std::string value(v);
    // en_GB.UTF-8 gives en; de_DE gives zh, without a look at the later variables.
    return value.rfind("en", 0) == 0 ? "en" : "zh";
  }
  return "zh";
}

std::string defaultPackDir() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    // /usr/bin/pobbly leads to /usr/share/pobbly/pack.
    fs::path installed = exe.parent_path().parent_path() / "share" / "pobbly" / "pack";
    if (fs::is_directory(installed, ec)) return installed.string();
  }
  return POBBLY_DEFAULT_ASSETS;
}

std::string packForLanguage(const std::string& chinesePack, const std::string& lang) {
  if (lang != "en") return chinesePack;
  // Trailing slashes go first, so pack/ becomes pack-en and not pack/-en.
  std::string english = fs::path(chinesePack).lexically_normal().string();
  while (english.size() > 1 && english.back() == '/') english.pop_back();
  english += "-en";
  std::error_code ec;
  return fs::is_directory(english, ec) ? english : chinesePack;
}

}  // namespace pobbly
