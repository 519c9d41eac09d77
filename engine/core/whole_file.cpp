/*
 * Writes bytes through a stdio stream and reports success only once the write, the flush and the
 * close have all succeeded.
 */
#include "engine/core/whole_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace pobbly {

bool writeWholeFile(const std::string& path, std::string_view bytes, std::string& error) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size() && std::fflush(f) == 0;
  // Saved now, since fclose may change errno even when it succeeds.
  int writeErrno = errno;
  if (std::fclose(f) != 0 && ok) {
    ok = false;
    writeErrno = errno;
  }
  if (!ok) error = path + ": " + std::strerror(writeErrno);
  return ok;
}

}  // namespace pobbly
