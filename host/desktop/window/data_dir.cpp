/*
 * Finds the default data folder from the environment or the password database, and creates folders
 * on request. defaultDataDir only builds a path, so a caller passes it to ensureDir before writing
 * there.
 */
#include "host/desktop/window/data_dir.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace pobbly {

namespace {
constexpr const char* kAppFolder = "pobbly";

std::string homeDir() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  // No HOME (a service or a stripped environment): ask the password database.
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && *pw->pw_dir) return pw->pw_dir;
  return ".";
}
}  // namespace

std::string defaultDataDir() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/')
    return (std::filesystem::path(xdg) / kAppFolder).string();
  return (std::filesystem::path(homeDir()) / ".local" / "share" / kAppFolder).string();
}

bool ensureDir(const std::string& path) {
  if (path.empty()) return false;
  std::error_code ec;
  std::filesystem::create_directories(path, ec);
  // create_directories returns false for a folder that already exists, so success is judged by
  // looking at the path afterwards.
  return std::filesystem::is_directory(path, ec);
}

}  // namespace pobbly
