/*
 * Turns a request path and two request headers into a WebFileReply, without reading or sending the
 * file's bytes. webFileReply has fileUnder resolve the path to a regular file, takes the type and
 * cache policy from that file's name, may then switch to its .gz twin, and only after that derives
 * the ETag from whichever of the two goes out. Nothing is kept between calls, so a rebuilt file
 * shows at the next request. A file that cannot be resolved or measured ends as NotFound.
 */
#include "server/src/web_files.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <optional>

namespace rankd {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kImmutable = "public, max-age=31536000, immutable";
constexpr std::string_view kRevalidate = "no-cache";

struct MimeType {
  std::string_view extension;
  std::string_view type;
};
constexpr MimeType kMimeTypes[] = {
    {".html", "text/html; charset=utf-8"},
    {".js", "text/javascript; charset=utf-8"},
    {".css", "text/css; charset=utf-8"},
    {".json", "application/json"},
    {".webmanifest", "application/manifest+json"},
    {".wasm", "application/wasm"},
    {".png", "image/png"},
    {".jpg", "image/jpeg"},
    {".svg", "image/svg+xml"},
    {".ico", "image/x-icon"},
    {".mp3", "audio/mpeg"},
    {".ogg", "audio/ogg"},
    {".wav", "audio/wav"},
    {".ttf", "font/ttf"},
    {".txt", "text/plain; charset=utf-8"},
    {".gz", "application/gzip"},
};

// Matching is exact, so .HTML gets the fallback type. The returned view points at a string literal
// and outlives the path.
std::string_view mimeTypeOf(const fs::path& path) {
  const std::string extension = path.extension().string();
  for (const MimeType& m : kMimeTypes)
    if (m.extension == extension) return m.type;
  return "application/octet-stream";
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Sizes come first because std::equal reads as many characters of b as a has; the casts are needed
// because tolower is undefined for a negative char.
bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// Calls fn on each comma-separated element of a header, trimmed, empty ones skipped.
template <typename Fn>
void forEachElement(std::string_view header, Fn fn) {
  while (!header.empty()) {
    size_t comma = header.find(',');
    std::string_view element = trim(header.substr(0, comma));
    if (!element.empty()) fn(element);
    // Without this break npos + 1 would wrap to 0, remove nothing and repeat the last element
    // forever.
    if (comma == std::string_view::npos) break;
    header.remove_prefix(comma + 1);
  }
}

// The file under `root` that a /play/ path names, when it is one: no segment may climb out and
// the resolved file must still lie inside the root.
std::optional<fs::path> fileUnder(const std::string& root, std::string_view path) {
  std::string_view rest = path.substr(std::string_view("/play").size());
  if (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);
  if (rest.find('\0') != std::string_view::npos || rest.find('\\') != std::string_view::npos) return std::nullopt;
  fs::path relative(rest);
  for (const fs::path& part : relative)
    if (part == ".." || part == ".") return std::nullopt;
  std::error_code ec;
  const fs::path base = fs::canonical(root, ec);
  if (ec) return std::nullopt;
  fs::path file = fs::weakly_canonical(base / relative, ec);
  if (ec) return std::nullopt;
  if (fs::is_directory(file, ec)) file /= "index.html";
  // Compared by component, so a root of /srv/web does not match /srv/web2/a.js. Joining an
  // absolute path discards base, and /play//etc/hosts still leaves /etc/hosts after one slash is
  // removed, so this test is what turns it away.
  auto [b, f] = std::mismatch(base.begin(), base.end(), file.begin(), file.end());
  if (b != base.end() || !fs::is_regular_file(file, ec)) return std::nullopt;
  // The resolved name is a real file inside the root; a link to elsewhere resolved elsewhere.
  return file;
}

// A strong validator of one file's bytes as they stand: its size and its change time, so a
// rebuilt file gets a new one without the server reading it.
std::optional<std::string> etagOf(const fs::path& file) {
  std::error_code ec;
  const auto size = fs::file_size(file, ec);
  if (ec) return std::nullopt;
  const auto changed = fs::last_write_time(file, ec);
  if (ec) return std::nullopt;
  char text[64];
  // A size of 255 and a change time of 16 ticks give "ff-10", quotes included. Each number takes
  // at most 16 digits, so the text needs 36 bytes at most.
  std::snprintf(text, sizeof text, "\"%llx-%llx\"", static_cast<unsigned long long>(size),
                static_cast<unsigned long long>(changed.time_since_epoch().count()));
  return std::string(text);
}

}  // namespace

bool hasContentHash(std::string_view fileName) {
  const size_t last = fileName.rfind('.');
  // With the only dot at 0, last - 1 would wrap and .0123456789abcdef would pass as hashed.
  if (last == std::string_view::npos || last == 0) return false;
  const size_t before = fileName.rfind('.', last - 1);
  if (before == std::string_view::npos) return false;
  const std::string_view hash = fileName.substr(before + 1, last - before - 1);
  return hash.size() >= 16 && hash.size() <= 64 &&
         std::all_of(hash.begin(), hash.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

bool acceptsGzip(std::string_view acceptEncoding) {
  bool gzip = false, star = false, gzipRefused = false;
  forEachElement(acceptEncoding, [&](std::string_view element) {
    const size_t semicolon = element.find(';');
    const std::string_view coding = trim(element.substr(0, semicolon));
    bool refused = false;
    if (semicolon != std::string_view::npos) {
      std::string_view params = element.substr(semicolon + 1);
      // Only the weight matters here: "q=0", "q=0.0", "q=0.000" refuse the coding.
      for (size_t at = 0; at < params.size();) {
        size_t end = params.find(';', at);
        std::string_view param = trim(params.substr(at, end == std::string_view::npos ? end : end - at));
        if (param.size() >= 2 && (param[0] == 'q' || param[0] == 'Q') && param[1] == '=') {
          std::string_view weight = trim(param.substr(2));
          refused = !weight.empty() && weight.find_first_not_of("0.") == std::string_view::npos;
        }
        if (end == std::string_view::npos) break;
        at = end + 1;
      }
    }
    if (equalsIgnoringCase(coding, "gzip") || equalsIgnoringCase(coding, "x-gzip")) {
      if (refused)
        gzipRefused = true;
      else
        gzip = true;
    } else if (coding == "*" && !refused) {
      star = true;
    }
  });
  // An accepted gzip wins; otherwise * stands in for it unless gzip was refused by name. So "br,
  // *;q=0.5" gives true, while "gzip;q=0, *" and an empty header give false.
  return gzip || (star && !gzipRefused);
}

bool etagMatches(std::string_view ifNoneMatch, std::string_view etag) {
  if (etag.empty()) return false;
  const std::string_view bare = etag.starts_with("W/") ? etag.substr(2) : etag;
  bool match = false;
  // Splitting at commas suits the tags etagOf makes, which are hex digits and a hyphen in quotes;
  // a tag holding a comma would be cut in two and never match.
  forEachElement(ifNoneMatch, [&](std::string_view element) {
    if (element == "*") match = true;
    if (element.starts_with("W/")) element.remove_prefix(2);
    if (element == bare) match = true;
  });
  return match;
}

WebFileReply webFileReply(const std::string& root, std::string_view path, std::string_view acceptEncoding,
                          std::string_view ifNoneMatch) {
  WebFileReply reply;
  // The final slash matters to the browser: from /play a relative link to app.js would resolve to
  // /app.js, from /play/ to /play/app.js.
  if (path == "/play") {
    reply.kind = WebFileReply::Kind::Redirect;
    reply.location = "/play/";
    return reply;
  }
  std::optional<fs::path> file = fileUnder(root, path);
  if (!file) return reply;
  reply.contentType = std::string(mimeTypeOf(*file));
  // Judged by the name asked for, before the twin is chosen: app.0123456789abcdef.js.gz has js
  // before its last dot and would not count as hashed.
  reply.cacheControl = std::string(hasContentHash(file->filename().string()) ? kImmutable : kRevalidate);
  reply.file = *file;
  // The twin is looked for beside the resolved file, and must itself be a plain file there.
  if (file->extension() != ".gz") {
    fs::path twin = *file;
    twin += ".gz";
    std::error_code ec;
    // symlink_status does not follow links, so a twin that is a link is ignored; fileUnder has not
    // checked the twin's name.
    if (fs::is_regular_file(fs::symlink_status(twin, ec))) {
      reply.varies = true;
      if (acceptsGzip(acceptEncoding)) {
        reply.file = twin;
        reply.contentEncoding = "gzip";
      }
    }
  }
  // Taken after the choice of twin, so the plain and compressed forms each have their own tag. If
  // the file has vanished since, a fresh reply drops the fields already filled in.
  std::optional<std::string> etag = etagOf(reply.file);
  if (!etag) return WebFileReply{};
  reply.etag = *etag;
  reply.kind = etagMatches(ifNoneMatch, reply.etag) ? WebFileReply::Kind::NotModified : WebFileReply::Kind::File;
  return reply;
}

}  // namespace rankd
