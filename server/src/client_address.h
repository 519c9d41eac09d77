// The key that rate limits and the per-address connection cap count a client under: its IPv4
// address, or the /64 network of its IPv6 address (one subscriber's usual allocation, so that
// taking fresh addresses from it buys no fresh budget). An IPv4 address seen as IPv6
// (::ffff:a.b.c.d) counts as the IPv4 address.
#pragma once

#include <string>
#include <string_view>

namespace rankd {

std::string clientKey(std::string_view address);

}  // namespace rankd
