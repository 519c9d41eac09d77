/*
 * Makes outside bytes fit to show in a message and reads files up to a size limit. printable
 * consumes its input one character at a time and asks utf8Sequence which high bytes may pass
 * unescaped. readBoundedFile builds its errors with printable for the path and byteSize for the
 * limit; its text is meaningful only with Ok, since a read error leaves the part read so far.
 */
#include "host/desktop/window/outside_text.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace pobbly {

namespace {

// The length of the well-formed UTF-8 sequence of two or more bytes at the start of s, or 0.
size_t utf8Sequence(std::string_view s) {
  // Compared as unsigned, because a plain char may be negative for bytes from 0x80 up. The caller
  // passes at least one byte.
  auto b = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  unsigned char c = b(0);
  // The first byte fixes the length. 0xc0 and 0xc1 could only start overlong forms and 0xf5
  // upwards lies past U+10FFFF, so they give 0. For c3 a9, c3 means two bytes and a9 is a valid
  // continuation, so the result is 2.
  size_t n = c >= 0xc2 && c <= 0xdf ? 2 : c >= 0xe0 && c <= 0xef ? 3 : c >= 0xf0 && c <= 0xf4 ? 4 : 0;
  if (n == 0 || s.size() < n) return 0;
  for (size_t i = 1; i < n; ++i)
    if ((b(i) & 0xc0) != 0x80) return 0;
  // No overlong forms, no surrogates, nothing past U+10FFFF.
  if ((c == 0xe0 && b(1) < 0xa0) || (c == 0xed && b(1) > 0x9f) || (c == 0xf0 && b(1) < 0x90) ||
      (c == 0xf4 && b(1) > 0x8f))
    return 0;
  return n;
}

}  // namespace

std::string printable(std::string_view text, size_t max) {
  std::string out;
  while (!text.empty()) {
    // Tested before each character, so none is split and the result may pass max slightly: at 59
    // of 60 bytes a four-byte character makes 63, and "..." follows only if input remains.
    if (out.size() >= max) {
      out += "...";
      break;
    }
    unsigned char c = static_cast<unsigned char>(text[0]);
    size_t take = 1;
    if (c >= 0x20 && c < 0x7f) {
      out += static_cast<char>(c);
    } else if (c == '\t' || c == '\n' || c == '\r') {
      out += c == '\t' ? "\\t" : c == '\n' ? "\\n" : "\\r";
    } else if (size_t n = c >= 0x80 ? utf8Sequence(text) : 0) {
      out.append(text.substr(0, n));
      take = n;
    } else {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    }
    text.remove_prefix(take);
  }
  return out;
}

std::string byteSize(size_t bytes) {
  constexpr size_t kMiB = 1024 * 1024;
  if (bytes % kMiB == 0) return std::to_string(bytes / kMiB) + " MiB";
  return std::to_string(bytes) + " bytes";
}

ReadResult readBoundedFile(const std::string& path, size_t maxBytes, std::string& text, std::string& error) {
  const std::string name = printable(path, 200);
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    error = name + ": " + std::strerror(errno);
    return ReadResult::Unreadable;
  }
  if (S_ISDIR(st.st_mode)) {
    error = name + ": is a folder, not a file";
    return ReadResult::Unreadable;
  }
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    error = name + ": " + std::strerror(errno);
    return ReadResult::Unreadable;
  }
  // Read one byte past the bound: a pipe or a growing file has no size to trust beforehand.
  text.clear();
  char buf[65536];
  size_t got;
  while ((got = std::fread(buf, 1, sizeof buf, f)) > 0) {
    text.append(buf, got);
    // Stops at the first block past the limit, so at most one buffer more than maxBytes is held,
    // however long the input.
    if (text.size() > maxBytes) break;
  }
  bool failed = std::ferror(f);
  // Saved before fclose, which may change errno.
  int readErrno = errno;
  std::fclose(f);
  if (failed) {
    error = name + ": " + std::strerror(readErrno);
    return ReadResult::Unreadable;
  }
  if (text.size() > maxBytes) {
    error = name + ": longer than the " + byteSize(maxBytes) + " this program reads";
    text.clear();
    return ReadResult::TooLarge;
  }
  return ReadResult::Ok;
}

}  // namespace pobbly
