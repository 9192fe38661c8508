/*
 * Reads the peer address the listener wrote into kPeerHeader, or "unknown" when absent or empty.
 */
#include "client_address.hpp"

namespace crema::cloud {

std::string client_address(const Request& request) {
  auto it = request.find(boost::beast::string_view(kPeerHeader.data(), kPeerHeader.size()));
  if (it == request.end() || it->value().empty()) return "unknown";
  return std::string(sv(it->value()));
}

}  // namespace crema::cloud
