// The shared HMAC-SHA256 key that signs game requests, and the signature check itself. The key's
// padded blocks are hashed once, when the key is made: a signature then costs two SHA-256
// blocks or so and touches nothing shared, however many threads check at once.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace rankd {

class SigningKey {
 public:
  explicit SigningKey(std::string bytes);
  SigningKey(const SigningKey&) = delete;
  SigningKey& operator=(const SigningKey&) = delete;
  ~SigningKey();

  // The key from `keyFile` when given, else from the environment variable POBBLY_SIGN_KEY.
  // Trailing newlines and spaces of a file are not part of the key. Empty means no key; the
  // error text says why.
  static std::optional<std::string> load(const std::string& keyFile, std::string& error);

  // Lowercase hex HMAC-SHA256 of the message.
  std::string sign(std::string_view message) const;
  // Whether `signature` is the HMAC of the message, compared in constant time.
  bool verify(std::string_view message, std::string_view signature) const;

 private:
  // SHA-256's state after the key's inner and outer padded blocks (OpenSSL's SHA256_CTX, kept
  // as bytes so that this header needs no OpenSSL).
  static constexpr size_t kStateBytes = 112;
  alignas(8) std::array<uint8_t, kStateBytes> inner_{};
  alignas(8) std::array<uint8_t, kStateBytes> outer_{};
};

}  // namespace rankd
