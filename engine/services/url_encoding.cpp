#include "engine/services/url_encoding.h"

#include <curl/curl.h>

#include <climits>

namespace pobbly {

std::string percentEncode(std::string_view value) {
  if (value.empty()) return {};
  if (value.size() > INT_MAX / 3) return {};
  // libcurl has ignored the handle argument since 7.82; none is made for it.
  char* encoded = curl_easy_escape(nullptr, value.data(), static_cast<int>(value.size()));
  if (!encoded) return {};
  std::string out(encoded);
  curl_free(encoded);
  return out;
}

}  // namespace pobbly
