/*
 * Builds the signed request targets, path and query only, that the tests send to the server. Each
 * builder joins the raw field values in a fixed order, signs that text with HMAC-SHA256, and
 * percent-encodes the values only for the URL. The time stamp comes from the caller, so a test can
 * make a stale, future or repeated request.
 */
#include "server/tests/support/game_requests.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <cstdio>
#include <ctime>

namespace rankd::test {

std::string hmacHex(std::string_view key, std::string_view message) {
  unsigned char digest[32];
  unsigned int length = 0;
  HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(message.data()),
       message.size(), digest, &length);
  std::string hex;
  // Two hex digits and the terminating zero.
  char pair[3];
  for (unsigned i = 0; i < length; ++i) {
    std::snprintf(pair, sizeof pair, "%02x", digest[i]);
    hex += pair;
  }
  return hex;
}

int64_t now() { return static_cast<int64_t>(std::time(nullptr)); }

std::string queryTarget(std::string_view key, const std::string& imei, int64_t t) {
  std::string ts = std::to_string(t);
  return "/tools/tkxq/getrank.php?imei=" + percentEncode(imei) + "&t=" + percentEncode(ts) +
         "&sign=" + hmacHex(key, "imei=" + imei + "&t=" + ts);
}

std::string ticketTarget(std::string_view key, const std::string& imei, int64_t t) {
  std::string query = queryTarget(key, imei, t);
  // The signature is the rank query's own for the same key, device and time; only the path
  // differs.
  return "/api/ticket" + query.substr(query.find('?'));
}

std::string uploadTarget(std::string_view key, const std::string& imei, int64_t score, const std::string& name,
                         int64_t t) {
  std::string ts = std::to_string(t), sc = std::to_string(score);
  // A name such as "a&b" is signed as it stands but sent as "a%26b", so that it does not split the
  // query.
  return "/tools/tkxq/setrank.php?imei=" + percentEncode(imei) + "&score=" + percentEncode(sc) +
         "&name=" + percentEncode(name) + "&t=" + percentEncode(ts) +
         "&sign=" + hmacHex(key, "imei=" + imei + "&score=" + sc + "&name=" + name + "&t=" + ts);
}

std::string proofTarget(std::string_view key, const std::string& imei, int64_t t, std::string_view proof) {
  unsigned char digest[32];
  unsigned int length = 0;
  // The proof's SHA-256 goes into the signed text but not into the URL, so the signature fits only
  // these proof bytes.
  EVP_Digest(proof.data(), proof.size(), digest, &length, EVP_sha256(), nullptr);
  std::string sha;
  char pair[3];
  for (unsigned i = 0; i < length; ++i) {
    std::snprintf(pair, sizeof pair, "%02x", digest[i]);
    sha += pair;
  }
  std::string ts = std::to_string(t);
  return "/api/proof?imei=" + percentEncode(imei) + "&t=" + percentEncode(ts) +
         "&sign=" + hmacHex(key, "imei=" + imei + "&t=" + ts + "&proof=" + sha);
}

std::string deviceId(uint64_t n) {
  char id[33];
  // Two zero-padded groups of 16 lower-case digits: n = 7 gives 000000000000feed0000000000000007.
  std::snprintf(id, sizeof id, "%016llx%016llx", 0xfeedULL, static_cast<unsigned long long>(n));
  return id;
}

}  // namespace rankd::test
