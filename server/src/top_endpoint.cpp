#include "server/src/top_endpoint.h"

#include <charconv>
#include <functional>
#include <optional>

#include "server/src/replies.h"

namespace rankd {

namespace {

constexpr size_t kMaxPage = 100;
constexpr size_t kMaxSearch = 64;
// Far past any board, and the largest offset Redis's scripts hold exactly as a number: past it
// they refuse the range, and the store would be counted unavailable for a client's number.
constexpr size_t kMaxOffset = (size_t{1} << 53) - 1;

bool parseCount(std::string_view text, size_t& out) {
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size();
}

// Asks the store (the search's budget, the board's version, the page unless it is kept) and
// hands the answer to `respond`, which answers on the connection's thread.
template <class Respond>
void pageFromStore(EndpointContext& context, const std::string& rateKey, size_t offset, size_t limit,
                   const std::string& search, const Respond& respond) {
  Services& services = context.services;
  auto refuse = [&respond](Status status) {
    respond([status](Responder& r) { r.reply(Endpoint::Top, status, statusJson(status), kJsonType); });
  };
  if (!search.empty()) {
    // Searches have a budget of their own, apart from the game's requests.
    Admission admitted = services.store.admitSearch(rateKey);
    if (admitted == Admission::RateLimited) return refuse(Status::RateLimited);
    if (admitted == Admission::Unavailable) {
      services.metrics.recordStoreError();
      return refuse(Status::Unavailable);
    }
  }
  // The version first: a page kept under it is never older than it.
  const std::optional<std::string> version = services.store.boardVersion();
  const std::string query = std::to_string(offset) + ':' + std::to_string(limit) + ':' + search;
  std::shared_ptr<const std::string> reply = version ? context.topPages.find(*version, query) : nullptr;
  if (!reply) {
    std::optional<TopPage> page = services.store.top(offset, limit, search);
    if (!page) {
      services.metrics.recordStoreError();
      return refuse(Status::Unavailable);
    }
    reply = std::make_shared<const std::string>(topJson(*page, offset));
    if (version) context.topPages.put(*version, query, reply);
  }
  respond([reply](Responder& r) { r.replyBytes(Endpoint::Top, Status::Ok, *reply, kJsonType, reply); });
}

}  // namespace

void answerTop(Request& request, Responder& responder, EndpointContext& context) {
  Services& services = context.services;
  size_t offset = 0, limit = kMaxPage;
  std::string search;
  bool ok = true;
  for (const auto& [key, value] : request.target.params) {
    if (key == "offset")
      ok = ok && parseCount(value, offset) && offset <= kMaxOffset;
    else if (key == "limit")
      ok = ok && parseCount(value, limit) && limit >= 1 && limit <= kMaxPage;
    else if (key == "q") {
      ok = ok && value.size() <= kMaxSearch;
      search = value;
    }
  }
  if (!ok) return responder.reply(Endpoint::Top, Status::BadRequest, statusJson(Status::BadRequest), kJsonType);
  // A store whose calls block (Redis) is asked from its pool, not from the connection's thread,
  // which its other connections share.
  if (context.storePool.blocking())
    return context.storePool.run([&context, rateKey = request.rateKey, offset, limit, search,
                                  later = responder.deferAnswer()] {
      pageFromStore(context, rateKey, offset, limit, search, later);
    });
  pageFromStore(context, request.rateKey, offset, limit, search,
                [&responder](const std::function<void(Responder&)>& answer) { answer(responder); });
}

}  // namespace rankd
