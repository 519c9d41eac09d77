// Asset files from the file system (the desktop, the browser's preloaded pack).
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include "engine/core/asset_file.h"

namespace pobbly {

bool readAssetFile(const std::string& file, std::string& out, std::string* error) {
  out.clear();
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    if (error) *error = file + ": " + std::strerror(errno);
    return false;
  }
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (in.bad()) {
    if (error) *error = file + ": cannot read the file";
    out.clear();
    return false;
  }
  return true;
}

}  // namespace pobbly
