// The browser build's own HMAC-SHA256 gives OpenSSL's digest for keys and messages around
// every block boundary, long keys (hashed first) and non-ASCII text.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include "host/web/hmac_sha256.h"

namespace pobbly {
namespace {

// Computes the expected digest with OpenSSL's one-shot MAC call and compares it, as lowercase hex,
// with hmacSha256Hex for the same key and message. A fixed published vector comes first, then a
// grid of key and message lengths filled with patterned bytes, and last a form-style string. The
// helper writes each byte's high half first, so 0x5b becomes "5b".
std::string opensslHex(const std::string& key, const std::string& message) {
  unsigned char digest[32];
  size_t length = 0;
  EXPECT_NE(
      EVP_Q_mac(nullptr, "HMAC", nullptr, "SHA256", nullptr, key.data(), key.size(),
                reinterpret_cast<const unsigned char*>(message.data()), message.size(), digest, sizeof digest, &length),
      nullptr);
  static const char* kHex = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < length; ++i) {
    out += kHex[digest[i] >> 4];
    out += kHex[digest[i] & 15];
  }
  return out;
}

TEST(WebHmac, MatchesOpenSslAroundEveryBoundary) {
  // RFC 4231, test case 2.
  EXPECT_EQ(hmacSha256Hex("Jefe", "what do ya want for nothing?"),
            "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
  for (size_t keyLength : {0u, 1u, 32u, 63u, 64u, 65u, 131u}) {
    // Padding needs 9 bytes, so 55 is the last length that ends within its 64-byte block and 56
    // spills over; 119 and 120 repeat this one block later.
    for (size_t messageLength : {0u, 1u, 55u, 56u, 63u, 64u, 65u, 119u, 120u, 1000u}) {
      std::string key(keyLength, '\0'), message(messageLength, '\0');
      // The pattern passes 127 from i = 18 on, so the longer keys also hold bytes that are
      // negative as signed char.
      for (size_t i = 0; i < keyLength; ++i) key[i] = char(i * 7 + 3);
      for (size_t i = 0; i < messageLength; ++i) message[i] = char(i * 13 + 1);
      EXPECT_EQ(hmacSha256Hex(key, message), opensslHex(key, message)) << keyLength << " / " << messageLength;
    }
  }
  const std::string upload = "imei=0123456789abcdef0123456789abcdef&score=1200&name=泡泡&t=1700000000";
  EXPECT_EQ(hmacSha256Hex("rank key", upload), opensslHex("rank key", upload));
}

}  // namespace
}  // namespace pobbly
