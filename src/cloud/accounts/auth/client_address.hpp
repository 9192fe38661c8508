// The address a request came from, for per-address rate limits. The listener writes it into kPeerHeader,
// replacing whatever a client sent under that name: the connection's peer, or for a peer named by
// --trusted-proxy the client its X-Forwarded-For names (trusted_proxies.hpp). Handlers never read
// X-Forwarded-For themselves.
#pragma once

#include <string>
#include <string_view>

#include "http_types.hpp"

namespace crema::cloud {

// The peer address, or "unknown" when the listener did not say (every such request then shares one budget).
std::string client_address(const Request& request);

}  // namespace crema::cloud
