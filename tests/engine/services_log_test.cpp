/*
 * Checks the stderr log by capturing the stream: an enabled log puts each message, even an empty
 * one, on its own prefixed line, and one built with false writes nothing.
 */
#include <gtest/gtest.h>

#include "engine/services/log.h"

namespace pobbly {
namespace {

TEST(StderrLog, WritesOnePrefixedLinePerWrite) {
  StderrLog log;
  testing::internal::CaptureStderr();
  log.write("first");
  log.write("");
  log.write("状态 ok");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "pobbly: first\npobbly: \npobbly: 状态 ok\n");
}

TEST(StderrLog, DisabledLogWritesNothing) {
  StderrLog log(false);
  testing::internal::CaptureStderr();
  log.write("hidden");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace
}  // namespace pobbly
