/*
 * Returns the listener-set peer header verbatim, or "unknown" when absent or empty.
 */
#include "client_address.hpp"

#include "request_fields.hpp"

namespace crema::cloud {

std::string client_address(const Request& request) {
  auto peer = header(request, kPeerHeader);
  if (!peer || peer->empty()) return "unknown";
  return std::string(*peer);
}

}  // namespace crema::cloud
