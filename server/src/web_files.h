// The game's web build under /play/: which file a path names and how it goes out. A file whose
// name carries its content hash (pobbly.0123456789abcdef.wasm) never changes, so it is cached
// for a year; every other file is revalidated by its ETag on each use. A file with a gzip twin
// beside it (index.html and index.html.gz, made at build time) is sent compressed to a client
// that accepts gzip.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace rankd {

struct WebFileReply {
  enum class Kind { NotFound, Redirect, NotModified, File };
  Kind kind = Kind::NotFound;
  std::filesystem::path file;     // File: what to send (the .gz twin when compressed)
  std::string contentType;        // of the file asked for, also when its twin goes
  std::string contentEncoding;    // "gzip" or empty
  std::string etag;               // File, NotModified: the strong validator of what is sent
  std::string cacheControl;       // File, NotModified
  bool varies = false;            // the reply depends on Accept-Encoding (a twin exists)
  std::string location;           // Redirect
};

// `path` is the request's path (percent-decoded, starting with /play); `acceptEncoding` and
// `ifNoneMatch` are the request's headers of those names (empty when absent). No path leaves
// `root`: a segment that climbs out, or a link that resolves outside, is not found.
WebFileReply webFileReply(const std::string& root, std::string_view path, std::string_view acceptEncoding,
                          std::string_view ifNoneMatch);

// True when the name's next-to-last dot-separated part is 16 to 64 lowercase hex digits.
bool hasContentHash(std::string_view fileName);
// True when the Accept-Encoding header lets gzip through (gzip, x-gzip or *, with q above 0).
bool acceptsGzip(std::string_view acceptEncoding);
// True when an If-None-Match header names this ETag (weakly compared, as for GET) or is "*".
bool etagMatches(std::string_view ifNoneMatch, std::string_view etag);

}  // namespace rankd
