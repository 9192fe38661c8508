// The address a request came from, for per-address rate limits. The listener writes the connection's peer
// address into kPeerHeader, replacing whatever a client sent under that name; handlers never trust
// X-Forwarded-For.
#pragma once

#include <string>
#include <string_view>

#include "http_types.hpp"

namespace crema::cloud {

// The peer address, or "unknown" when the listener did not say (every such request then shares one budget).
std::string client_address(const Request& request);

}  // namespace crema::cloud
