// The libcurl client against a loopback server: replies arrive only in the pump, on the
// pumping thread; failures of every kind come back as failures; a request whose owner has gone
// is cancelled and its reply never delivered.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/backend/desktop/curl_http_client.h"
#include "engine/services/recording_http_client.h"
#include "engine/services/url_encoding.h"
#include "tests/support/loopback_http_server.h"
#include "tests/support/test_world.h"

namespace pobbly {
namespace {

using namespace std::chrono_literals;
using test::LoopbackHttpServer;

// Collects delivered replies; threads[i] is the thread on which got[i] arrived. The callback holds
// a pointer to this object, so the object must stay in place for as long as a pump may still call
// it.
struct Replies {
  std::vector<HttpResponse> got;
  std::vector<std::thread::id> threads;
  HttpClient::Callback callback() {
    return [this](const HttpResponse& r) {
      got.push_back(r);
      threads.push_back(std::this_thread::get_id());
    };
  }
};

// Pumps until `done` holds or the time is up; false on time-out.
template <class F>
bool pumpUntil(HttpClient& client, F done, std::chrono::milliseconds limit = 5000ms) {
  auto end = std::chrono::steady_clock::now() + limit;
  // The condition is tested before the clock, so one that already holds returns true without a
  // pump, and one met by the last pump still counts even if the time has just run out.
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    client.pump();
    std::this_thread::sleep_for(2ms);
  }
  return true;
}

TEST(CurlHttpClient, RepliesArriveOnlyInThePumpOnThePumpingThread) {
  // Echoing the target into the body lets the check below prove that the query string reached the
  // server along with the path.
  LoopbackHttpServer server([](const std::string& target) {
    return LoopbackHttpServer::Reply{200, "hello " + target};
  });
  test::TestWorld w;
  auto owner = w.runLayer();
  CurlHttpClient client;
  Replies replies;
  client.send({server.base() + "/a?x=1", "GET INFO", {}}, owner, replies.callback());
  // The transfer finishes on the worker; without a pump nothing reaches the callback.
  auto end = std::chrono::steady_clock::now() + 5s;
  while (client.readyReplies() == 0 && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(2ms);
  // The finished reply is ready but undelivered, and the request still counts as in flight until
  // the pump hands it over.
  ASSERT_EQ(client.readyReplies(), 1u);
  EXPECT_TRUE(replies.got.empty());
  EXPECT_EQ(client.inFlight(), 1u);
  client.pump();
  ASSERT_EQ(replies.got.size(), 1u);
  const HttpResponse& r = replies.got[0];
  EXPECT_TRUE(r.succeeded) << r.error;
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.body, "hello /a?x=1");
  EXPECT_EQ(r.tag, "GET INFO");
  EXPECT_EQ(replies.threads[0], std::this_thread::get_id());
  EXPECT_EQ(client.inFlight(), 0u);
  ASSERT_EQ(client.sent().size(), 1u);
  EXPECT_EQ(client.sent()[0].url, server.base() + "/a?x=1");
}

TEST(CurlHttpClient, AReplyCarriesTheHeadersAskedForInAnyCase) {
  LoopbackHttpServer server([](const std::string&) {
    return LoopbackHttpServer::Reply{
        200, "body", false, false, "x-pobbly-game-version:  0.1 \r\nX-Other: no\r\nCache-Control: immutable\r\n"};
  });
  test::TestWorld w;
  auto owner = w.runLayer();
  CurlHttpClient client;
  Replies replies;
  // The server sends the first name in lower case with spaces around its value, and sends no ETag.
  // The lookup must therefore ignore case, trim the value to "0.1" and give null for the header
  // that never came.
  client.send({server.base() + "/g", "GAME", {}, {"X-Pobbly-Game-Version", "ETag"}}, owner, replies.callback());
  // The same URL with no headers asked for: the reply must carry none, although the server sends
  // the same ones.
  client.send({server.base() + "/g", "PLAIN", {}}, owner, replies.callback());
  ASSERT_TRUE(pumpUntil(client, [&] { return replies.got.size() == 2; }));
  for (const HttpResponse& r : replies.got) {
    SCOPED_TRACE(r.tag);
    ASSERT_TRUE(r.succeeded) << r.error;
    EXPECT_EQ(r.body, "body");
    EXPECT_EQ(r.header("etag"), nullptr);
    EXPECT_EQ(r.header("X-Other"), nullptr) << "only the headers asked for";
    if (r.tag == "PLAIN") {
      EXPECT_TRUE(r.headers.empty());
    } else {
      ASSERT_NE(r.header("x-POBBLY-game-version"), nullptr);
      EXPECT_EQ(*r.header("X-Pobbly-Game-Version"), "0.1");
    }
  }
}

TEST(CurlHttpClient, EveryKindOfFailureComesBackAsAFailure) {
  // One byte over the limit: 64 * 1024 + 1 = 65537. The /bound target drops one character with
  // substr(1) and so serves exactly 65536, the largest body that still succeeds.
  const std::string big(64 * 1024 + 1, 'x');
  LoopbackHttpServer server([&](const std::string& target) {
    if (target == "/error") return LoopbackHttpServer::Reply{500, "oops"};
    if (target == "/big") return LoopbackHttpServer::Reply{200, big};
    if (target == "/big-chunked") return LoopbackHttpServer::Reply{200, big, true};
    if (target == "/bound") return LoopbackHttpServer::Reply{200, big.substr(1), true};
    return LoopbackHttpServer::Reply{404, ""};
  });
  // A port with nothing listening: bind one, note it, close it.
  int closedPort = 0;
  {
    LoopbackHttpServer gone([](const std::string&) { return LoopbackHttpServer::Reply{}; });
    // The port must be read while the server lives; the end of the block then destroys the server
    // and frees the port for the refused connection below.
    closedPort = gone.port();
  }

  struct Case {
    std::string url;
    bool succeeded;
    std::string errorHas;
  } cases[] = {
      {server.base() + "/bound", true, ""},  // exactly 64 KiB is still a reply
      {server.base() + "/error", false, "HTTP status 500"},
      {server.base() + "/big", false, "over 65536 bytes"},
      {server.base() + "/big-chunked", false, "over 65536 bytes"},
      {"http://127.0.0.1:" + std::to_string(closedPort) + "/x", false, ""},
      {"/tools/tkxq/getrank.php?imei=1", false, "not http"},
      {"ftp://127.0.0.1/x", false, "not http"},
  };
  test::TestWorld w;
  auto owner = w.runLayer();
  CurlHttpClient client;
  Replies replies;
  for (const auto& c : cases) client.send({c.url, "GET INFO", {}}, owner, replies.callback());
  // Even the requests that fail without a transfer wait for a pump.
  EXPECT_TRUE(replies.got.empty());
  ASSERT_TRUE(pumpUntil(client, [&] { return replies.got.size() == std::size(cases); }));
  // Replies come in the order the transfers finish; match them by body and error instead.
  int succeeded = 0;
  for (const auto& r : replies.got) {
    if (r.succeeded) {
      ++succeeded;
      EXPECT_EQ(r.body.size(), 64u * 1024);
    }
    // "tkxq" occurs only in the URL of one case, so finding it in an error would mean that the
    // message repeats the address.
    EXPECT_EQ(r.error.find("tkxq"), std::string::npos) << "the error text names the URL: " << r.error;
  }
  // Seven requests and one success leave six failures. This count also covers the refused
  // connection, whose message is not checked.
  EXPECT_EQ(succeeded, 1);
  for (const auto& c : cases) {
    // An empty errorHas means there is no text to look for: the successful case and the refused
    // connection.
    if (c.errorHas.empty()) continue;
    bool found = std::any_of(replies.got.begin(), replies.got.end(), [&](const HttpResponse& r) {
      return !r.succeeded && r.error.find(c.errorHas) != std::string::npos;
    });
    EXPECT_TRUE(found) << c.url << " should fail with " << c.errorHas;
  }
}

TEST(CurlHttpClient, AServerThatNeverAnswersTimesOutWithoutHoldingThePump) {
  // The last field makes the server accept the request and hold the connection without answering,
  // so only the client's own time limit can end the transfer.
  LoopbackHttpServer server([](const std::string&) { return LoopbackHttpServer::Reply{200, "", false, true}; });
  test::TestWorld w;
  auto owner = w.runLayer();
  HttpLimits limits;
  limits.totalTimeoutMs = 300;
  CurlHttpClient client(limits);
  Replies replies;
  client.send({server.base() + "/slow", "GET INFO", {}}, owner, replies.callback());
  // The clock starts after the send, when part of the 300 ms may already be spent, so the lower
  // bound below is 250 ms.
  auto start = std::chrono::steady_clock::now();
  auto slowest = std::chrono::steady_clock::duration::zero();
  while (replies.got.empty() && std::chrono::steady_clock::now() - start < 5s) {
    auto t = std::chrono::steady_clock::now();
    client.pump();
    // Keeps the longest single pump. A pump that waited for the transfer would take up to 300 ms,
    // far over the 20 ms allowed.
    slowest = std::max(slowest, std::chrono::steady_clock::now() - t);
    std::this_thread::sleep_for(1ms);
  }
  ASSERT_EQ(replies.got.size(), 1u);
  auto took = std::chrono::steady_clock::now() - start;
  EXPECT_FALSE(replies.got[0].succeeded);
  // Leaving out the first letter matches both "Timeout" and "timeout".
  EXPECT_NE(replies.got[0].error.find("imeout"), std::string::npos) << replies.got[0].error;
  EXPECT_GE(took, 250ms);
  EXPECT_LT(took, 3s);
  EXPECT_LT(slowest, 20ms) << "a pump waited on the transfer";
}

TEST(CurlHttpClient, ARequestWhoseOwnerLeavesIsCancelledAndNeverAnswered) {
  LoopbackHttpServer server([](const std::string&) { return LoopbackHttpServer::Reply{200, "", false, true}; });
  test::TestWorld w;
  auto layer = w.runLayer();
  auto child = Node::create(w.d());
  layer->addChild(child);
  CurlHttpClient client;
  Replies replies;
  int freedCalls = 0;
  {
    // An owner that is destroyed outright, and one that only leaves the scene.
    auto doomed = Node::create(w.d());
    layer->addChild(doomed);
    // The callback captures a raw pointer on purpose: a captured shared_ptr would keep the node
    // alive, and the case of a destroyed owner would not be tested.
    client.send({server.base() + "/one", "GET INFO", {}}, doomed,
                [&freedCalls, doomed = doomed.get()](const HttpResponse&) {
                  ++freedCalls;
                  (void)doomed->tag();  // would touch freed memory under the sanitizers
                });
    doomed->removeFromParent();
  }
  client.send({server.base() + "/two", "GET INFO", {}}, child, replies.callback());
  // Both requests must have reached the server before the second owner leaves; otherwise a request
  // might be dropped before its transfer began, and no cancelling would be seen.
  auto end = std::chrono::steady_clock::now() + 5s;
  while (server.targets().size() < 2 && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(2ms);
  ASSERT_EQ(server.targets().size(), 2u);
  auto kept = child;  // alive, but no longer in the running scene
  child->removeFromParent();
  // A single pump must notice both lost owners, so the in-flight count is zero straight after it,
  // before the connections have necessarily closed.
  client.pump();
  EXPECT_EQ(client.inFlight(), 0u);
  // The server seeing both connections closed shows that the transfers were really ended, not just
  // their replies ignored. That happens on the worker, so it needs waiting for.
  ASSERT_TRUE(pumpUntil(client, [&] { return server.heldClosedByClient() == 2; }))
      << "the transfers were not cancelled";
  EXPECT_EQ(client.activeTransfers(), 0u);
  EXPECT_EQ(freedCalls, 0);
  EXPECT_TRUE(replies.got.empty());
}

TEST(CurlHttpClient, ARequestDroppedInThePumpAfterItsSendingIsNeverAnswered) {
  // Unlike the test above, this server does answer, so a reply can come in while its request is
  // being dropped. Twenty rounds give that overlap many chances to occur.
  LoopbackHttpServer server([](const std::string&) { return LoopbackHttpServer::Reply{200, "late"}; });
  test::TestWorld w;
  auto layer = w.runLayer();
  CurlHttpClient client;
  Replies replies;
  for (int i = 0; i < 20; ++i) {
    auto n = Node::create(w.d());
    layer->addChild(n);
    client.send({server.base() + "/n", "GET INFO", {}}, n, replies.callback());
    n->removeFromParent();
    client.pump();  // the owner is gone at once: the request is dropped in this very pump
  }
  EXPECT_EQ(client.inFlight(), 0u);
  // Keeps pumping for 300 ms so that a reply which wrongly outlived its request would have time to
  // be delivered.
  auto end = std::chrono::steady_clock::now() + 300ms;
  while (std::chrono::steady_clock::now() < end) client.pump();
  EXPECT_TRUE(replies.got.empty());
  EXPECT_EQ(client.activeTransfers(), 0u);
}

TEST(CurlHttpClient, DestroyingTheClientWithTransfersInFlightEndsThem) {
  LoopbackHttpServer server([](const std::string&) { return LoopbackHttpServer::Reply{200, "", false, true}; });
  test::TestWorld w;
  auto owner = w.runLayer();
  auto start = std::chrono::steady_clock::now();
  {
    CurlHttpClient client;
    client.send({server.base() + "/held", "GET INFO", {}}, owner, [](const HttpResponse&) { FAIL(); });
    // Waits until the server has the request, so that the closing brace destroys the client with a
    // transfer truly under way.
    ASSERT_TRUE(pumpUntil(client, [&] { return server.targets().size() == 1; }));
  }
  // The server never answers, so a destructor that waited for a reply would overrun this bound.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
}

// libcurl is opened by the worker: a library that cannot be opened fails each request, those
// sent before the worker tried and those after, with the reason, and the client still ends.
TEST(CurlHttpClient, WithoutItsLibraryEveryRequestFailsWithTheReason) {
  test::TestWorld w;
  auto owner = w.runLayer();
  CurlHttpClient client({}, "libcurl-not-here.so.4");
  Replies replies;
  client.send({"http://127.0.0.1:9/early", "GET INFO", {}}, owner, replies.callback());
  ASSERT_TRUE(pumpUntil(client, [&] { return replies.got.size() == 1; }));
  // Sent only after the first failure came back, so the worker has already tried to open the
  // library. This request must fail with the same reason instead of waiting forever.
  client.send({"http://127.0.0.1:9/late", "GET INFO", {}}, owner, replies.callback());
  ASSERT_TRUE(pumpUntil(client, [&] { return replies.got.size() == 2; }));
  for (const HttpResponse& r : replies.got) {
    EXPECT_FALSE(r.succeeded);
    EXPECT_NE(r.error.find("cannot open libcurl-not-here.so.4"), std::string::npos) << r.error;
  }
  EXPECT_EQ(client.inFlight(), 0u);
}

TEST(UrlEncoding, ValuesArePercentEncodedAsUtf8BytesKeepingUnreservedCharacters) {
  // A space becomes %20, not the plus sign used in form encoding.
  EXPECT_EQ(percentEncode("Ann Lee & Co"), "Ann%20Lee%20%26%20Co");
  // Each character is three bytes in UTF-8 and each byte is escaped by itself: the first gives E5
  // B0 8F, the second E6 98 8E.
  EXPECT_EQ(percentEncode("小明"), "%E5%B0%8F%E6%98%8E");
  EXPECT_EQ(percentEncode("aZ09-._~"), "aZ09-._~");
  // The percent sign is escaped too, as %25, so text that already looks encoded decodes back to
  // itself.
  EXPECT_EQ(percentEncode("a+b=c/d?e#f%"), "a%2Bb%3Dc%2Fd%3Fe%23f%25");
  EXPECT_EQ(percentEncode(""), "");
}

TEST(RecordingHttpClient, AnswersAtTheNextPumpUnderTheOwnerRules) {
  test::TestWorld w;
  auto owner = w.runLayer();
  RecordingHttpClient client;
  Replies replies;
  client.send({"http://x/1", "GET INFO", {}}, owner, replies.callback());
  // The answer is only stored here; the callback must not run until the pump, just as with the
  // real client.
  client.replyToLast(RecordingHttpClient::ok("body"));
  EXPECT_TRUE(replies.got.empty());
  client.pump();
  ASSERT_EQ(replies.got.size(), 1u);
  EXPECT_EQ(replies.got[0].tag, "GET INFO");
  std::weak_ptr<Node> gone;
  {
    auto n = Node::create(w.d());
    owner->addChild(n);
    gone = n;
    client.send({"http://x/2", "GET INFO", {}}, n, replies.callback());
    n->removeFromParent();
  }
  // Requests are numbered from zero, so 1 is the second one. Its owner has left the scene, so this
  // answer must be discarded: the reply count stays at one and the request no longer waits.
  client.reply(1, RecordingHttpClient::ok("late"));
  client.pump();
  EXPECT_EQ(replies.got.size(), 1u);
  EXPECT_FALSE(client.waiting(1));
}

}  // namespace
}  // namespace pobbly
