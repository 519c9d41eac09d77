/*
 * Turns an address text into a counting key with Asio's parser; text that does not parse is its
 * own key, unchanged.
 */
#include "server/src/client_address.h"

#include <boost/asio/ip/address.hpp>

namespace rankd {

std::string clientKey(std::string_view address) {
  boost::system::error_code ec;
  auto parsed = boost::asio::ip::make_address(std::string(address), ec);
  if (ec) return std::string(address);
  if (parsed.is_v4()) return parsed.to_string();
  auto v6 = parsed.to_v6();
  if (v6.is_v4_mapped()) return boost::asio::ip::make_address_v4(boost::asio::ip::v4_mapped, v6).to_string();
  auto bytes = v6.to_bytes();
  // Zeroes the low 64 bits: 2001:db8:1:2:3:4:5:6 gives 2001:db8:1:2::/64.
  for (size_t i = 8; i < bytes.size(); ++i) bytes[i] = 0;
  return boost::asio::ip::address_v6(bytes).to_string() + "/64";
}

}  // namespace rankd
