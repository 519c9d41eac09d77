// The request signature against OpenSSL's own HMAC, for keys shorter than, as long as and longer
// than SHA-256's block (the last are hashed first).
#include "server/src/signing_key.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <string>

namespace rankd {
namespace {

std::string opensslHmacHex(const std::string& key, const std::string& message) {
  unsigned char digest[32];
  unsigned int length = 0;
  HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(message.data()),
       message.size(), digest, &length);
  static const char* hex = "0123456789abcdef";
  std::string out;
  // The high four bits come first, so a byte of 0x3a is written as "3a", in lower case.
  for (unsigned i = 0; i < length; ++i) out += {hex[digest[i] >> 4], hex[digest[i] & 15]};
  return out;
}

TEST(SigningKey, SignsAsHmacSha256ForEveryLengthOfKey) {
  const std::string messages[] = {"", "imei=0123456789abcdef0123456789abcdef&t=1800000000",
                                  std::string(200, 'm')};
  for (size_t keyLength : {1, 16, 63, 64, 65, 200}) {
    std::string key;
    // The product is taken before the remainder, so the characters run from '!' (33) to at most
    // 'z' (122) and no key holds a zero byte: i = 13 gives 91 % 90 = 1, a '"'.
    for (size_t i = 0; i < keyLength; ++i) key += static_cast<char>('!' + i * 7 % 90);
    // One object signs and verifies all three messages, so anything a call left behind would spoil
    // the next result.
    SigningKey signing(key);
    for (const std::string& message : messages) {
      const std::string expected = opensslHmacHex(key, message);
      EXPECT_EQ(signing.sign(message), expected) << keyLength << " " << message.size();
      EXPECT_TRUE(signing.verify(message, expected));
      std::string changed = expected;
      // Picks a digit that surely differs: '0' becomes '1', and any other digit becomes '0'.
      changed[5] = changed[5] == '0' ? '1' : '0';
      EXPECT_FALSE(signing.verify(message, changed));
    }
  }
}

}  // namespace
}  // namespace rankd
