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
    // errno still holds the reason of the failed open here, so nothing that could overwrite it may
    // come in between.
    if (error) *error = file + ": " + std::strerror(errno);
    return false;
  }
  // The iterators stop at a read error just as they do at the end of the file, so bad() has to
  // tell the two apart.
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (in.bad()) {
    if (error) *error = file + ": cannot read the file";
    out.clear();
    return false;
  }
  return true;
}

bool readAssetHead(const std::string& file, size_t count, std::string& out) {
  out.assign(count, '\0');
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    out.clear();
    return false;
  }
  in.read(out.data(), static_cast<std::streamsize>(count));
  // Cuts the zero filling off: a 10-byte file asked for 24 bytes gives 10 and still true, as a
  // short read does not set bad().
  out.resize(static_cast<size_t>(in.gcount()));
  return !in.bad();
}

}  // namespace pobbly
