// Folders of their own under the system's temporary folder (or a base folder given), named by
// mkdtemp, so tests and benchmarks running side by side never meet in one folder.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

namespace pobbly {

// A new empty folder "<prefix>-XXXXXX" under `base` (the system's temporary folder when empty).
// It stays when the program ends: for what is kept to be looked at afterwards.
inline std::filesystem::path makeFolderOfItsOwn(const std::string& prefix, const std::filesystem::path& base = {}) {
  std::string pattern = ((base.empty() ? std::filesystem::temp_directory_path() : base) / (prefix + "-XXXXXX")).string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("no temporary folder from " + pattern);
  return pattern;
}

// A folder of its own made for one test (or one benchmark) and removed with everything in it
// when the object goes.
class TempDir {
 public:
  explicit TempDir(const std::string& prefix = "pobbly-test", const std::filesystem::path& base = {})
      : path(makeFolderOfItsOwn(prefix, base)) {}
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  std::string str() const { return path.string(); }
  // The path of a file in the folder.
  std::string file(const std::string& name) const { return (path / name).string(); }
  // Writes the file in the folder (bytes as given) and returns its path.
  std::string write(const std::string& name, const std::string& text) const {
    std::ofstream(file(name), std::ios::binary) << text;
    return file(name);
  }

  std::filesystem::path path;
};

}  // namespace pobbly
