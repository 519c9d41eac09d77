// The rank server's requests and the reading of its replies.
#include "game/rank/rank_protocol.h"

#include <gtest/gtest.h>

#include <map>

namespace pobbly::rank {
namespace {

// The character takes three bytes in UTF-8, so chinese(20) is 60 bytes long. The length tests rest
// on this.
std::string chinese(int characters) {
  std::string s;
  for (int i = 0; i < characters; ++i) s += "汉";
  return s;
}

TEST(RankProtocol, TheRankQueryReplyIsReadFromAfterTheFirstMarker) {
  // Every case starts from entries that an earlier reply filled and a rank of 0, as set when
  // the query is sent; `filled` lists the entries a case changes, the rest keep "old".
  struct Case {
    const char* what;
    std::string body;
    ReplyProblem problem;
    // Keyed by the entry's index from 0, not by place. An empty map means that the reply must
    // leave the ten entries alone, as the failing cases expect.
    std::map<int, std::pair<std::string, int32_t>> filled;
    int32_t myRank;
  };
  // The second entry has its score before its name, so reading must go by member name and not by
  // position.
  const std::string two = R"({"top10":[{"name":"Ann","score":900},{"score":800,"name":"Bo"}],"myrank":17})";
  std::string twelve = R"({"top10":[)";
  for (int i = 0; i < 12; ++i)
    twelve += (i ? "," : "") + std::string(R"({"name":"p)") + std::to_string(i) + R"(","score":)" +
              std::to_string(100 - i) + "}";
  twelve += "]}";
  std::map<int, std::pair<std::string, int32_t>> firstTen;
  // The body lists p0 to p11 with scores 100 down to 89; the expected part ends at p9 with 91, and
  // the last two are dropped without an error.
  for (int i = 0; i < 10; ++i) firstTen[i] = {"p" + std::to_string(i), 100 - i};
  // One byte plus 23 times three. The expected cut keeps 19 characters, 1 + 57 = 58 bytes, since a
  // 20th would bring it to 61.
  const std::string longName = "a" + chinese(23);  // 70 bytes
  // Reading is forgiving inside a valid object: a missing or wrongly typed member leaves its field
  // as it was, and "Myrank" isn't taken for "myrank". In the missing-member case entry 0 keeps the
  // name old0 and takes 12, while entry 1 becomes Ed and keeps 901. The last case is a good reply
  // padded with blanks, refused for its size alone.
  const Case cases[] = {
      {"text before the marker",
       "rank server 1.0\n~~~~~~" + two,
       ReplyProblem::None,
       {{0, {"Ann", 900}}, {1, {"Bo", 800}}},
       17},
      {"the marker first", "~~~~~~" + two, ReplyProblem::None, {{0, {"Ann", 900}}, {1, {"Bo", 800}}}, 17},
      {"myrank before top10",
       R"(~~~~~~{"myrank":3,"top10":[{"name":"Cy","score":5}]})",
       ReplyProblem::None,
       {{0, {"Cy", 5}}},
       3},
      {"a second marker belongs to the JSON",
       R"(x~~~~~~{"top10":[{"name":"~~~~~~","score":1}]})",
       ReplyProblem::None,
       {{0, {"~~~~~~", 1}}},
       0},
      {"no myrank leaves the rank at 0", R"(~~~~~~{"top10":[]})", ReplyProblem::None, {}, 0},
      {"five entries fill the first five",
       R"(~~~~~~{"top10":[{"name":"a","score":5},{"name":"b","score":4},{"name":"c","score":3},{"name":"d","score":2},{"name":"e","score":1}]})",
       ReplyProblem::None,
       {{0, {"a", 5}}, {1, {"b", 4}}, {2, {"c", 3}}, {3, {"d", 2}}, {4, {"e", 1}}},
       0},
      {"twelve entries fill ten", "~~~~~~" + twelve, ReplyProblem::None, firstTen, 0},
      {"a 70-byte Chinese name is cut on a character boundary",
       R"(~~~~~~{"top10":[{"name":")" + longName + R"(","score":7}]})",
       ReplyProblem::None,
       {{0, {"a" + chinese(19), 7}}},
       0},
      {"a string score is ignored, its name kept",
       R"(~~~~~~{"top10":[{"name":"Di","score":"900"}],"myrank":"2"})",
       ReplyProblem::None,
       {{0, {"Di", 900 + 0}}},
       0},
      {"a member missing leaves its field",
       R"(~~~~~~{"top10":[{"score":12},{"name":"Ed"}],"Myrank":4})",
       ReplyProblem::None,
       {{0, {"old0", 12}}, {1, {"Ed", 901}}},
       0},
      {"no marker", two, ReplyProblem::NoMarker, {}, 0},
      {"five tildes are no marker", "~~~~~" + two, ReplyProblem::NoMarker, {}, 0},
      {"bad JSON", R"(~~~~~~{"top10":[{"name":"Ann")", ReplyProblem::BadJson, {}, 0},
      {"JSON that is not an object", "~~~~~~[1,2]", ReplyProblem::NotAnObject, {}, 0},
      {"an empty body", "", ReplyProblem::NoMarker, {}, 0},
      {"a 65 KiB body", "~~~~~~" + two + std::string(65 * 1024, ' '), ReplyProblem::TooLarge, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RankEntries entries;
    // Start values differ from entry to entry, so a value written to the wrong index shows up.
    for (int i = 0; i < kEntries; ++i) {
      entries.names[i] = "old" + std::to_string(i);
      entries.scores[i] = 900 + i;
    }
    int32_t myRank = 0;
    EXPECT_EQ(readRankReply(c.body, entries, myRank), c.problem);
    for (int i = 0; i < kEntries; ++i) {
      auto it = c.filled.find(i);
      std::string name = "old" + std::to_string(i);
      int32_t score = 900 + i;
      // Replaces both expected values at once for an entry the case fills; the others stay at
      // their start values and are compared too.
      if (it != c.filled.end()) std::tie(name, score) = it->second;
      EXPECT_EQ(entries.names[i], name) << "entry " << i;
      EXPECT_EQ(entries.scores[i], score) << "entry " << i;
    }
    EXPECT_EQ(myRank, c.myRank);
  }
}

TEST(RankProtocol, TheUploadReplyGivesItsStatusWhenItHasOne) {
  struct Case {
    std::string body;
    ReplyProblem problem;
    // Empty when the status is missing or isn't a string. With readable JSON that is no problem in
    // itself, so a reply can have ReplyProblem::None and no status.
    std::optional<std::string> status;
  } cases[] = {
      {R"(~~~~~~{"status":"ok"})", ReplyProblem::None, "ok"},
      {R"(saved~~~~~~{"rank":3,"status":"bad sign"})", ReplyProblem::None, "bad sign"},
      {R"(~~~~~~{"rank":3})", ReplyProblem::None, std::nullopt},
      {R"(~~~~~~{"status":1})", ReplyProblem::None, std::nullopt},
      {R"({"status":"ok"})", ReplyProblem::NoMarker, std::nullopt},
      {"~~~~~~{", ReplyProblem::BadJson, std::nullopt},
  };
  for (const Case& c : cases) {
    UploadReply r = readUploadReply(c.body);
    EXPECT_EQ(r.problem, c.problem) << c.body;
    EXPECT_EQ(r.status, c.status) << c.body;
  }
}

TEST(RankProtocol, RequestsCarryTheirParametersInOrderWithValuesPercentEncoded) {
  // The plus sign must become %2B, because servers commonly read a bare plus in a query as a
  // space. The space itself becomes %20.
  EXPECT_EQ(rankQueryUrl("http://rank.test", "dev 1", "1700000000", "a+b/c"),
            "http://rank.test/tools/tkxq/getrank.php?imei=dev%201&t=1700000000&sign=a%2Bb%2Fc");
  // An unencoded & in the name would end the parameter and start a new one. The Chinese characters
  // are encoded byte by byte, three escapes for one character.
  EXPECT_EQ(
      scoreUploadUrl("http://rank.test", "d", 12900, "Ann & 小明", "17", ""),
      "http://rank.test/tools/tkxq/setrank.php?imei=d&score=12900&name=Ann%20%26%20%E5%B0%8F%E6%98%8E&t=17&sign=");
  // Empty values keep their parameter names, an empty server leaves just the path, and a minus
  // sign passes through unencoded.
  EXPECT_EQ(scoreUploadUrl("", "", -5, "Jim", "", ""), "/tools/tkxq/setrank.php?imei=&score=-5&name=Jim&t=&sign=");
}

TEST(RankProtocol, CuttingUtf8NeverSplitsACharacter) {
  EXPECT_EQ(cutUtf8("abc", 59), "abc");
  // The limit is in bytes: 59 holds 19 whole characters, 57 bytes, and the two bytes left over are
  // given up.
  EXPECT_EQ(cutUtf8(chinese(20), 59), chinese(19));  // 60 bytes: the 20th would be split
  EXPECT_EQ(cutUtf8(chinese(20), 60), chinese(20));
  // Two letters and a four-byte character need 6 bytes, so a limit of 5 drops the character whole
  // and 6 keeps it.
  EXPECT_EQ(cutUtf8("ab😀", 5), "ab");  // a four-byte character
  EXPECT_EQ(cutUtf8("ab😀", 6), "ab😀");
}

}  // namespace
}  // namespace pobbly::rank
