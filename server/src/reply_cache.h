// Replies kept as bytes per board version and query (the pages of /api/top): a request whose
// board version and query were answered before gets the same bytes, with nothing built. Any
// change of the board is a new version, and the replies of the old one go. Bounded in bytes:
// past the bound the replies kept are dropped and made again as they are asked for.
#pragma once

#include <cstddef>
#include <memory>
#include <shared_mutex>
#include <string>
#include <unordered_map>

namespace rankd {

class ReplyCache {
 public:
  static constexpr size_t kDefaultBytes = 8 * 1024 * 1024;

  explicit ReplyCache(size_t maxBytes = kDefaultBytes) : maxBytes_(maxBytes) {}
  ReplyCache(const ReplyCache&) = delete;
  ReplyCache& operator=(const ReplyCache&) = delete;

  // The reply kept for this query as of `version`, or nothing.
  std::shared_ptr<const std::string> find(const std::string& version, const std::string& query) const;
  // Keeps the reply made for this query as of `version`. The version is to be read before the
  // board is, so that a reply is never older than the version it is kept under; a version other
  // than the one kept replaces it.
  void put(const std::string& version, const std::string& query, std::shared_ptr<const std::string> reply);
  size_t bytes() const;

 private:
  const size_t maxBytes_;
  mutable std::shared_mutex mutex_;
  std::string version_;
  std::unordered_map<std::string, std::shared_ptr<const std::string>> replies_;
  size_t bytes_ = 0;
};

}  // namespace rankd
