// Which address a request came from when crema-cloud sits behind reverse proxies. Per-address limits count
// the TCP peer, unless the peer is one of the proxies named with --trusted-proxy: then X-Forwarded-For says
// who the proxy served. Any client can write that header, so only the part the trusted proxies appended is
// read.
#pragma once

#include <boost/asio/ip/address.hpp>
#include <string>
#include <string_view>
#include <utility>  // before Boost: std::exchange with C++20
#include <vector>

#include "result.hpp"

namespace crema::cloud {

class TrustedProxies {
 public:
  // Each entry an IPv4 or IPv6 address, optionally with a prefix length ("10.0.0.0/8", "fd00::/8").
  static Result<TrustedProxies> parse(const std::vector<std::string>& entries);

  bool empty() const { return networks_.empty(); }
  bool contains(const boost::asio::ip::address& address) const;

  // The address the request is counted under. `forwarded_for` is every X-Forwarded-For value in order, joined
  // by commas. Read from the right, each hop a trusted proxy appended: the first one that is not itself a
  // trusted proxy is the client. When every hop is trusted, the leftmost; when a hop cannot be read, the
  // trusted hop that reported it.
  std::string client_address(const boost::asio::ip::address& peer, std::string_view forwarded_for) const;

 private:
  struct Network {
    boost::asio::ip::address_v6::bytes_type bytes;  // IPv4 as IPv4-mapped IPv6
    unsigned prefix_bits;                           // of the 128
  };
  std::vector<Network> networks_;
};

}  // namespace crema::cloud
