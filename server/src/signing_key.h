// The shared HMAC-SHA256 key that signs game requests, and the signature check itself.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace rankd {

class SigningKey {
 public:
  explicit SigningKey(std::string bytes) : bytes_(std::move(bytes)) {}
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
  std::string bytes_;
};

}  // namespace rankd
