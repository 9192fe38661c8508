/*
 * Decides which client address a request is counted under when it arrives through trusted reverse
 * proxies. parse turns each address or CIDR entry into a 16-byte network and stores IPv4 as
 * IPv4-mapped IPv6, so the single prefix comparison in contains covers both families.
 * client_address checks the TCP peer first. Only when the peer is trusted does it walk
 * X-Forwarded-For from the right, accepting each hop while the hop to its right was trusted.
 * Mapped forms are folded to plain IPv4 both on reading and on printing, so one client always
 * yields the same text.
 */
#include "trusted_proxies.hpp"

#include <algorithm>
#include <charconv>
#include <optional>

namespace crema::cloud {
namespace {

namespace ip = boost::asio::ip;

ip::address_v6::bytes_type as_v6_bytes(const ip::address& address) {
  if (address.is_v4()) return ip::make_address_v6(ip::v4_mapped, address.to_v4()).to_bytes();
  return address.to_v6().to_bytes();
}

// One address as people and proxies write it: IPv4-mapped IPv6 reads as the IPv4 address it carries.
std::optional<ip::address> read_address(std::string_view text) {
  boost::system::error_code ec;
  // The error_code overload reports bad text instead of throwing.
  auto address = ip::make_address(std::string(text), ec);
  if (ec) return std::nullopt;
  if (address.is_v6() && address.to_v6().is_v4_mapped())
    return ip::make_address_v4(ip::v4_mapped, address.to_v6());
  return address;
}

// Only spaces and tabs are trimmed, the whitespace that appears around the header's
// comma-separated items.
std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// A hop of X-Forwarded-For; some proxies add the port ("203.0.113.7:41234", "[2001:db8::1]:443").
std::optional<ip::address> read_hop(std::string_view hop) {
  hop = trimmed(hop);
  // A bracket marks IPv6 with an optional port: "[2001:db8::1]:443" reads only the text between
  // the brackets, and anything after "]" is ignored.
  if (hop.starts_with('[')) {
    auto close = hop.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    return read_address(hop.substr(1, close - 1));
  }
  auto colon = hop.find(':');
  // A single colon can only separate an IPv4 address from its port; two or more mean bare IPv6
  // such as "2001:db8::1", which is read whole.
  if (colon != std::string_view::npos && hop.find(':', colon + 1) == std::string_view::npos)
    hop = hop.substr(0, colon);
  return read_address(hop);
}

std::string text_of(const ip::address& address) {
  if (address.is_v6() && address.to_v6().is_v4_mapped())
    return ip::make_address_v4(ip::v4_mapped, address.to_v6()).to_string();
  return address.to_string();
}

}  // namespace

Result<TrustedProxies> TrustedProxies::parse(const std::vector<std::string>& entries) {
  TrustedProxies proxies;
  for (const std::string& entry : entries) {
    std::string_view text = entry;
    auto slash = text.find('/');
    auto address = read_address(text.substr(0, slash));
    if (!address) return Error{"--trusted-proxy wants an address or address/prefix, got '" + entry + "'"};
    const unsigned width = address->is_v4() ? 32 : 128;
    unsigned bits = width;
    if (slash != std::string_view::npos) {
      std::string_view digits = text.substr(slash + 1);
      auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), bits);
      // from_chars reads unsigned, so "-1" fails; the whole remainder must be digits, so "8x"
      // fails; and the length may not exceed the family's width, so "/33" fails for IPv4.
      if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size() || bits > width)
        return Error{"--trusted-proxy has a bad prefix length in '" + entry + "'"};
    }
    // Lengths count from all 128 bits: IPv4 /9 becomes 9 + 96 = 105, covering the 96-bit mapping
    // prefix first.
    proxies.networks_.push_back(Network{as_v6_bytes(*address), bits + (128 - width)});
  }
  return proxies;
}

bool TrustedProxies::contains(const ip::address& address) const {
  const auto bytes = as_v6_bytes(address);
  for (const Network& network : networks_) {
    // For 105 bits, 13 whole bytes are compared, then the top bit of byte 13; byte 13 is read only
    // when rest is nonzero, so /128 never indexes past byte 15.
    unsigned whole = network.prefix_bits / 8;
    unsigned rest = network.prefix_bits % 8;
    bool same = std::equal(bytes.begin(), bytes.begin() + whole, network.bytes.begin());
    if (same && rest != 0) {
      auto mask = static_cast<unsigned char>(0xFF << (8 - rest));
      same = (bytes[whole] & mask) == (network.bytes[whole] & mask);
    }
    if (same) return true;
  }
  return false;
}

std::string TrustedProxies::client_address(const ip::address& peer, std::string_view forwarded_for) const {
  ip::address client = peer;
  // An untrusted peer's header is ignored entirely, since any client can write it.
  if (!contains(peer)) return text_of(client);
  while (!trimmed(forwarded_for).empty()) {
    // rfind splits off the rightmost hop on each round; the last piece leaves forwarded_for empty,
    // which ends the loop.
    auto comma = forwarded_for.rfind(',');
    std::string_view hop = comma == std::string_view::npos ? forwarded_for : forwarded_for.substr(comma + 1);
    forwarded_for = comma == std::string_view::npos ? std::string_view() : forwarded_for.substr(0, comma);
    if (trimmed(hop).empty()) continue;
    auto address = read_hop(hop);
    if (!address) break;
    client = *address;
    // The first untrusted hop is the client; when every hop is trusted, the loop ends on the
    // leftmost hop.
    if (!contains(client)) break;
  }
  return text_of(client);
}

}  // namespace crema::cloud
