#include <gtest/gtest.h>

#include "host/common/rank_failure_line.h"

namespace pobbly {
namespace {

// What the browser's console says of a failed rank request: a refusal, a server failure and no
// reply at all each read differently, with the refusal's word and never more than the path.
TEST(RankFailureLine, TellsARefusalFromAServerFailureAndFromNoReply) {
  struct Case {
    int status;
    const char* body;
    const char* error;
    const char* line;
  };
  const Case cases[] = {
      {200, "~~~~~~{\"status\":\"ok\"}", "", ""},
      {401, "~~~~~~{\"status\":\"bad_sign\"}", "HTTP status 401",
       "rank server: GET /tools/tkxq/getrank.php refused by the server: HTTP 401 bad_sign"},
      {403, "~~~~~~{\"status\":\"stale\"}", "", "rank server: GET /tools/tkxq/getrank.php refused by the server: HTTP 403 stale"},
      {404, "not found\n", "", "rank server: GET /tools/tkxq/getrank.php refused by the server: HTTP 404"},
      {503, "~~~~~~{\"status\":\"unavailable\"}", "",
       "rank server: GET /tools/tkxq/getrank.php failed on the server: HTTP 503 unavailable"},
      {0, "", "no connection",
       "rank server: GET /tools/tkxq/getrank.php failed: no connection (the network or the server is down)"},
      {0, "", "timed out", "rank server: GET /tools/tkxq/getrank.php failed: timed out (the network or the server is down)"},
      {200, "", "the reply is longer than 65536 bytes",
       "rank server: GET /tools/tkxq/getrank.php failed: the reply is longer than 65536 bytes"},
      // The server's word is its text: bounded and printable.
      {400, "~~~~~~{\"status\":\"a\\u0007b\"}", "", "rank server: GET /tools/tkxq/getrank.php refused by the server: HTTP 400 a?b"},
      {400, "~~~~~~{\"status\":\"0123456789012345678901234567890123456789overlong\"}", "",
       "rank server: GET /tools/tkxq/getrank.php refused by the server: HTTP 400 0123456789012345678901234567890123456789"},
      {400, "~~~~~~[1]", "", "rank server: GET /tools/tkxq/getrank.php refused by the server: HTTP 400"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(rankFailureLine("GET /tools/tkxq/getrank.php", c.status, c.body, c.error), c.line) << c.body;
}

}  // namespace
}  // namespace pobbly
