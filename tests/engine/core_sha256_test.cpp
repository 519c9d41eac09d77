// The engine's own SHA-256 and HMAC-SHA256 (the proof's digest on every build, the browser's
// request signatures) give the published vectors and OpenSSL's digests for lengths around every
// block boundary, long keys (hashed first) and non-ASCII text.
#include "engine/core/sha256.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

namespace pobbly {
namespace {

std::string hexOf(const unsigned char* digest, size_t length) {
  static const char* kHex = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < length; ++i) {
    out += kHex[digest[i] >> 4];
    out += kHex[digest[i] & 15];
  }
  return out;
}

std::string opensslSha256(const std::string& data) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EXPECT_EQ(EVP_Digest(data.data(), data.size(), digest, &length, EVP_sha256(), nullptr), 1);
  return hexOf(digest, length);
}

std::string opensslHmac(const std::string& key, const std::string& message) {
  unsigned char digest[32];
  size_t length = 0;
  EXPECT_NE(
      EVP_Q_mac(nullptr, "HMAC", nullptr, "SHA256", nullptr, key.data(), key.size(),
                reinterpret_cast<const unsigned char*>(message.data()), message.size(), digest, sizeof digest, &length),
      nullptr);
  return hexOf(digest, length);
}

// Bytes that are not all alike, so a block read out of place changes the digest.
std::string pattern(size_t length, int step, int start) {
  std::string s(length, '\0');
  for (size_t i = 0; i < length; ++i) s[i] = char(i * step + start);
  return s;
}

TEST(Sha256, GivesThePublishedVectorsAndOpenSslsDigestAtEveryBoundary) {
  // FIPS 180-2's examples, and the digest of nothing.
  EXPECT_EQ(sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(sha256Hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
            "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
  EXPECT_EQ(sha256Hex(std::string(1000000, 'a')), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
  // The padding takes one final block below 56 bytes of tail, two from 56 on.
  for (size_t length : {1u, 55u, 56u, 57u, 63u, 64u, 65u, 119u, 120u, 127u, 128u, 129u, 1000u, 65536u}) {
    const std::string data = pattern(length, 13, 1);
    EXPECT_EQ(sha256Hex(data), opensslSha256(data)) << length;
  }
  const auto raw = sha256("abc");
  EXPECT_EQ(hexOf(raw.data(), raw.size()), sha256Hex("abc"));
}

TEST(Sha256, HmacMatchesOpenSslAroundEveryBoundary) {
  // RFC 4231, test case 2.
  EXPECT_EQ(hmacSha256Hex("Jefe", "what do ya want for nothing?"),
            "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
  for (size_t keyLength : {0u, 1u, 32u, 63u, 64u, 65u, 131u}) {
    for (size_t messageLength : {0u, 1u, 55u, 56u, 63u, 64u, 65u, 119u, 120u, 1000u}) {
      const std::string key = pattern(keyLength, 7, 3), message = pattern(messageLength, 13, 1);
      EXPECT_EQ(hmacSha256Hex(key, message), opensslHmac(key, message)) << keyLength << " / " << messageLength;
    }
  }
  const std::string upload = "imei=0123456789abcdef0123456789abcdef&score=1200&name=泡泡&t=1700000000";
  EXPECT_EQ(hmacSha256Hex("rank key", upload), opensslHmac("rank key", upload));
}

}  // namespace
}  // namespace pobbly
