/*
 * Loads the signing key, and makes and checks HMAC-SHA256 signatures in lowercase hex. load
 * fetches the key from a file or else the environment; sign computes over bytes_, and verify signs
 * the message again and compares.
 */
#include "server/src/signing_key.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace rankd {

namespace {
constexpr size_t kDigestBytes = 32;
constexpr char kHex[] = "0123456789abcdef";
}  // namespace

// OPENSSL_cleanse is not optimised away, as a plain memset before the memory is freed may be.
SigningKey::~SigningKey() { OPENSSL_cleanse(bytes_.data(), bytes_.size()); }

std::optional<std::string> SigningKey::load(const std::string& keyFile, std::string& error) {
  std::string key;
  if (!keyFile.empty()) {
    std::ifstream in(keyFile, std::ios::binary);
    if (!in) {
      // A key file that was named but cannot be read is an error; the environment is not tried
      // instead.
      error = "cannot read the key file " + keyFile;
      return std::nullopt;
    }
    std::ostringstream text;
    text << in.rdbuf();
    key = text.str();
    while (!key.empty() && (key.back() == '\n' || key.back() == '\r' || key.back() == ' ')) key.pop_back();
    if (key.empty()) error = "the key file " + keyFile + " is empty";
  } else if (const char* env = std::getenv("POBBLY_SIGN_KEY"); env && *env) {
    key = env;
  } else {
    error = "no signing key: pass --key-file FILE or set POBBLY_SIGN_KEY";
  }
  if (key.empty()) return std::nullopt;
  return key;
}

std::string SigningKey::sign(std::string_view message) const {
  unsigned char digest[kDigestBytes];
  unsigned int length = 0;
  HMAC(EVP_sha256(), bytes_.data(), static_cast<int>(bytes_.size()),
       reinterpret_cast<const unsigned char*>(message.data()), message.size(), digest, &length);
  std::string hex(2 * kDigestBytes, '0');
  for (size_t i = 0; i < kDigestBytes; ++i) {
    // High half first: the byte 0xa7 becomes "a7".
    hex[2 * i] = kHex[digest[i] >> 4];
    hex[2 * i + 1] = kHex[digest[i] & 15];
  }
  return hex;
}

bool SigningKey::verify(std::string_view message, std::string_view signature) const {
  // CRYPTO_memcmp reads 64 bytes from both sides, so the length must match first; its time does
  // not tell where they differ.
  if (signature.size() != 2 * kDigestBytes) return false;
  std::string expected = sign(message);
  return CRYPTO_memcmp(expected.data(), signature.data(), expected.size()) == 0;
}

}  // namespace rankd
