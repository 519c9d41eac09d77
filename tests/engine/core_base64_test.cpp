// Base64 as RFC 4648 gives it, and a reader that takes only the canonical encoding.
#include <gtest/gtest.h>

#include "engine/core/base64.h"

namespace pobbly {
namespace {

TEST(Base64, EncodesAsTheRfcsVectorsAndReadsThemBack) {
  const std::pair<const char*, const char*> vectors[] = {{"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},
                                                         {"foo", "Zm9v"},  {"foob", "Zm9vYg=="},  {"fooba", "Zm9vYmE="},
                                                         {"foobar", "Zm9vYmFy"}};
  for (auto [bytes, text] : vectors) {
    EXPECT_EQ(base64Encode(bytes), text);
    EXPECT_EQ(base64Decode(text), std::optional<std::string>(bytes)) << text;
  }
  std::string all;
  // The zero byte is among these, so both directions must go by length and not stop at a NUL.
  for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  EXPECT_EQ(base64Decode(base64Encode(all)), all);
}

TEST(Base64, RefusesAnythingButTheCanonicalForm) {
  // Correct length and alphabet are not enough, because the bits no byte uses must be zero too.
  // "Zh==" would give the same "f" as "Zg==", but h is 33 and leaves a 1 in the four unused bits.
  for (const char* text : {"Zg", "Zg=", "Zm9", "Zh==", "Zm9=", "Z===", "====", "Zg==Zg==", "Zm 9", "Zm9v\n", "Zm-v",
                           "Zm_v", "=Zm9"})
    EXPECT_EQ(base64Decode(text), std::nullopt) << text;
}

}  // namespace
}  // namespace pobbly
