// The ticket a new game asks the rank server for at its start: asked for once by the scene's
// start, signed as the rank query is; carried in the game's proof when it comes before the game
// over, and the game played the same without it.
#include <gtest/gtest.h>

#include "game/rank/rank_protocol.h"
#include "tests/support/scene_driver.h"

namespace pobbly {
namespace {

using test::SceneDriver;
using namespace game;

constexpr const char* kTicket = "dev.1700000000.nonce.mac";

void installHost(RegistryHostBridge& host) {
  auto text = [](std::string value) {
    return [value](RegistryHostBridge& b, const std::vector<HostValue>&) { return b.newString(value); };
  };
  host.registerStatic(kHostClass, "getItem", "()Ljava/lang/String;", text("dev-1"));
  host.registerStatic(kHostClass, "getTime", "()Ljava/lang/String;", text("1700000000"));
  host.registerStatic(kHostClass, "getSign", "()Ljava/lang/String;", text("query-sign"));
}

bool isTicketRequest(const HttpRequest& r) { return r.url.find("/api/ticket?") != std::string::npos; }

HttpResponse replyOf(long status, std::string body) {
  HttpResponse r;
  r.status = status;
  r.succeeded = status >= 200 && status <= 299;
  r.body = std::move(body);
  return r;
}

size_t ticketRequests(SceneDriver& g) {
  size_t n = 0;
  for (const auto& r : g.world.http->sent()) n += isTicketRequest(r);
  return n;
}

TEST(StartTicket, ANewGameAsksForItsTicketAtItsStartAndItsProofCarriesIt) {
  SceneDriver g;
  installHost(g.host());
  g.world.http->setResponder([](const HttpRequest& r) -> std::optional<HttpResponse> {
    if (isTicketRequest(r)) return replyOf(200, std::string(R"(~~~~~~{"status":"ok","ticket":")") + kTicket + "\"}");
    return replyOf(200, R"(~~~~~~{"status":"ok"})");
  });
  g.bootToGame();
  ASSERT_EQ(ticketRequests(g), 1u) << "asked for as the scene starts";
  const HttpRequest& asked = g.world.http->sent().back();
  EXPECT_EQ(asked.url,
            std::string(test::TestWorld::kRankServer) + "/api/ticket?imei=dev-1&t=1700000000&sign=query-sign");
  EXPECT_TRUE(asked.body.empty()) << "a GET";
  g.endGameAtFirstRise(500);
  ASSERT_EQ(g.game()->probe().gameState, Over);
  EXPECT_EQ(ticketRequests(g), 1u) << "once a game, not a frame";
  ASSERT_TRUE(g.game()->finishedProof());
  EXPECT_EQ(g.game()->finishedProof()->ticket, kTicket);
}

// A reply that never comes, comes late, or is not a ticket: the game plays to its end as
// usual, and its proof carries no ticket.
TEST(StartTicket, WithoutATicketInTimeTheGamePlaysAsUsualAndItsProofCarriesNone) {
  struct Case {
    const char* what;
    std::optional<HttpResponse> reply;  // nothing: no reply before the game over
  };
  const Case cases[] = {
      {"no reply", std::nullopt},
      {"a server that gives no tickets", replyOf(200, R"(~~~~~~{"status":"off"})")},
      {"not found (a server older than tickets)", replyOf(404, R"(~~~~~~{"status":"not_found"})")},
      {"no connection", RecordingHttpClient::failure("Could not connect to server")},
      {"a reply without a ticket", replyOf(200, R"(~~~~~~{"status":"ok"})")},
      {"a ticket that is not a string", replyOf(200, R"(~~~~~~{"status":"ok","ticket":7})")},
      {"a ticket with a space", replyOf(200, R"(~~~~~~{"status":"ok","ticket":"a b"})")},
      {"a ticket over the bound",
       replyOf(200, R"(~~~~~~{"status":"ok","ticket":")" + std::string(rank::kMaxTicketBytes + 1, 'a') + "\"}")},
      {"a refusal", replyOf(429, R"(~~~~~~{"status":"rate_limited"})")},
  };
  for (const Case& c : cases) {
    SceneDriver g;
    installHost(g.host());
    g.world.http->setResponder([&](const HttpRequest& r) -> std::optional<HttpResponse> {
      if (isTicketRequest(r)) return c.reply;
      return replyOf(200, R"(~~~~~~{"status":"ok"})");
    });
    g.endGameAtFirstRise(500);
    ASSERT_EQ(g.game()->probe().gameState, Over) << c.what;
    ASSERT_TRUE(g.game()->finishedProof()) << c.what;
    EXPECT_EQ(g.game()->finishedProof()->ticket, "") << c.what;
    if (!c.reply) {
      // The reply after the game over changes nothing of the proof.
      for (size_t i = 0; i < g.world.http->sent().size(); ++i)
        if (isTicketRequest(g.world.http->sent()[i]))
          g.world.http->reply(i, replyOf(200, std::string(R"(~~~~~~{"status":"ok","ticket":")") + kTicket + "\"}"));
      g.frames(2);
      EXPECT_EQ(g.game()->finishedProof()->ticket, "") << c.what;
    }
  }
}

}  // namespace
}  // namespace pobbly
