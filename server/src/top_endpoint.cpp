#include "server/src/top_endpoint.h"

#include <charconv>
#include <optional>

#include "server/src/replies.h"

namespace rankd {

namespace {

constexpr size_t kMaxPage = 100;
constexpr size_t kMaxSearch = 64;

bool parseCount(std::string_view text, size_t& out) {
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size();
}

}  // namespace

void answerTop(Request& request, Responder& responder, EndpointContext& context) {
  Services& services = context.services;
  size_t offset = 0, limit = kMaxPage;
  std::string search;
  bool ok = true;
  for (const auto& [key, value] : request.target.params) {
    if (key == "offset")
      ok = ok && parseCount(value, offset);
    else if (key == "limit")
      ok = ok && parseCount(value, limit) && limit >= 1 && limit <= kMaxPage;
    else if (key == "q") {
      ok = ok && value.size() <= kMaxSearch;
      search = value;
    }
  }
  if (!ok) return responder.reply(Endpoint::Top, Status::BadRequest, statusJson(Status::BadRequest), kJsonType);
  if (!search.empty()) {
    // Searches have a budget of their own, apart from the game's requests.
    Admission admitted = services.store.admitSearch(request.rateKey);
    if (admitted == Admission::RateLimited)
      return responder.reply(Endpoint::Top, Status::RateLimited, statusJson(Status::RateLimited), kJsonType);
    if (admitted == Admission::Unavailable) {
      services.metrics.recordStoreError();
      return responder.reply(Endpoint::Top, Status::Unavailable, statusJson(Status::Unavailable), kJsonType);
    }
  }
  // The version first: a page kept under it is never older than it.
  const std::optional<std::string> version = services.store.boardVersion();
  std::string query = std::to_string(offset) + ':' + std::to_string(limit) + ':' + search;
  std::shared_ptr<const std::string> reply = version ? context.topPages.find(*version, query) : nullptr;
  if (!reply) {
    std::optional<TopPage> page = services.store.top(offset, limit, search);
    if (!page) {
      services.metrics.recordStoreError();
      return responder.reply(Endpoint::Top, Status::Unavailable, statusJson(Status::Unavailable), kJsonType);
    }
    reply = std::make_shared<const std::string>(topJson(*page, offset));
    if (version) context.topPages.put(*version, query, reply);
  }
  const std::string_view bytes = *reply;
  responder.replyBytes(Endpoint::Top, Status::Ok, bytes, kJsonType, std::move(reply));
}

}  // namespace rankd
