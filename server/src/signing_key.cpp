#include "server/src/signing_key.h"

// The low-level SHA-256 calls are deprecated in OpenSSL 3 in favour of EVP, whose every digest
// fetches its algorithm by name under a lock shared by all threads (and counts references to it):
// for a check made on every request, on every thread, the plain state is the one to copy.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/crypto.h>
#include <openssl/sha.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace rankd {

namespace {
constexpr size_t kDigestBytes = 32;
constexpr char kHex[] = "0123456789abcdef";
}  // namespace

static_assert(sizeof(SHA256_CTX) <= 112, "SigningKey's state bytes hold a SHA256_CTX");

SigningKey::SigningKey(std::string bytes) {
  // HMAC: a key longer than a block is hashed first; it is then padded to a block, XORed with
  // 0x36 for the inner hash and with 0x5c for the outer one.
  std::array<unsigned char, SHA256_CBLOCK> block{};
  if (bytes.size() > block.size())
    SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), block.data());
  else
    std::memcpy(block.data(), bytes.data(), bytes.size());
  OPENSSL_cleanse(bytes.data(), bytes.size());
  std::array<unsigned char, SHA256_CBLOCK> pad;
  for (auto [state, mask] : {std::pair{&inner_, 0x36}, std::pair{&outer_, 0x5c}}) {
    SHA256_CTX ctx;
    SHA256_Init(&ctx);
    for (size_t i = 0; i < pad.size(); ++i) pad[i] = block[i] ^ mask;
    SHA256_Update(&ctx, pad.data(), pad.size());
    std::memcpy(state->data(), &ctx, sizeof ctx);
    OPENSSL_cleanse(&ctx, sizeof ctx);
  }
  OPENSSL_cleanse(block.data(), block.size());
  OPENSSL_cleanse(pad.data(), pad.size());
}

SigningKey::~SigningKey() {
  OPENSSL_cleanse(inner_.data(), inner_.size());
  OPENSSL_cleanse(outer_.data(), outer_.size());
}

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
  SHA256_CTX ctx;
  std::memcpy(&ctx, inner_.data(), sizeof ctx);
  SHA256_Update(&ctx, message.data(), message.size());
  SHA256_Final(digest, &ctx);
  std::memcpy(&ctx, outer_.data(), sizeof ctx);
  SHA256_Update(&ctx, digest, sizeof digest);
  SHA256_Final(digest, &ctx);
  OPENSSL_cleanse(&ctx, sizeof ctx);
  std::string hex(2 * kDigestBytes, '0');
  for (size_t i = 0; i < kDigestBytes; ++i) {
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
