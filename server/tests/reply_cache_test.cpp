// The replies kept per board version and query, on their own.
#include "server/src/reply_cache.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace rankd {
namespace {

std::shared_ptr<const std::string> bytes(std::string text) { return std::make_shared<const std::string>(text); }

TEST(ReplyCache, ARepliesVersionAndQueryBothMatchAndANewVersionDropsTheOld) {
  ReplyCache cache(1000);
  EXPECT_EQ(cache.find("1", "0:100:"), nullptr);
  cache.put("1", "0:100:", bytes("page one"));
  cache.put("1", "0:100:a", bytes("search a"));
  ASSERT_NE(cache.find("1", "0:100:"), nullptr);
  EXPECT_EQ(*cache.find("1", "0:100:"), "page one");
  EXPECT_EQ(*cache.find("1", "0:100:a"), "search a");
  EXPECT_EQ(cache.find("1", "100:100:"), nullptr);
  EXPECT_EQ(cache.find("2", "0:100:"), nullptr) << "a reply of another version";
  cache.put("2", "0:100:", bytes("page two"));
  EXPECT_EQ(*cache.find("2", "0:100:"), "page two");
  EXPECT_EQ(cache.find("2", "0:100:a"), nullptr) << "the old version's replies went";
  EXPECT_EQ(cache.find("1", "0:100:"), nullptr);
  // A reply made from an older read, kept late, replaces the newer ones: never served under
  // the newer version.
  cache.put("1", "0:100:", bytes("late"));
  EXPECT_EQ(cache.find("2", "0:100:"), nullptr);
}

TEST(ReplyCache, BoundedInBytes) {
  ReplyCache cache(100);
  cache.put("1", "a", bytes(std::string(60, 'x')));
  EXPECT_EQ(cache.bytes(), 61u);
  cache.put("1", "b", bytes(std::string(60, 'y')));
  EXPECT_LE(cache.bytes(), 100u);
  EXPECT_NE(cache.find("1", "b"), nullptr);
  cache.put("1", "c", bytes(std::string(200, 'z')));
  EXPECT_EQ(cache.find("1", "c"), nullptr) << "a reply over the bound is not kept";
  EXPECT_LE(cache.bytes(), 100u);
}

}  // namespace
}  // namespace rankd
