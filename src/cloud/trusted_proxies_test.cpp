/*
 * Table tests for TrustedProxies. One checks which address client_address reports for combinations
 * of configured networks, TCP peer and X-Forwarded-For text. The other checks that parse refuses
 * malformed entries and accepts well-formed IPv4 and IPv6 ones. The proxies helper builds a set
 * and turns a parse failure into a test failure.
 */
#include "trusted_proxies.hpp"

#include <gtest/gtest.h>

namespace crema::cloud {
namespace {

namespace ip = boost::asio::ip;

// After a failed parse the test is marked failed but continues with an empty set, which trusts no
// peer.
TrustedProxies proxies(const std::vector<std::string>& entries) {
  auto parsed = TrustedProxies::parse(entries);
  // The ternary reads error() only when the parse failed.
  EXPECT_TRUE(parsed) << (parsed ? "" : parsed.error().message);
  return parsed ? parsed.value() : TrustedProxies{};
}

TEST(TrustedProxies, CountsTheRequestUnderTheRightAddress) {
  struct Case {
    std::string name;
    std::vector<std::string> trusted;
    std::string peer;
    std::string forwarded_for;
    std::string counted;
  };
  const std::vector<Case> cases = {
      {"no proxy configured: the header is ignored", {}, "198.51.100.4", "203.0.113.7", "198.51.100.4"},
      {"peer is not a trusted proxy", {"10.0.0.1"}, "198.51.100.4", "203.0.113.7", "198.51.100.4"},
      {"trusted proxy, one hop", {"10.0.0.1"}, "10.0.0.1", "203.0.113.7", "203.0.113.7"},
      {"trusted proxy, no header", {"10.0.0.1"}, "10.0.0.1", "", "10.0.0.1"},
      {"a client's own entry left of the real one",
       {"10.0.0.1"},
       "10.0.0.1",
       "1.1.1.1, 203.0.113.7",
       "203.0.113.7"},
      {"chain of trusted proxies",
       {"10.0.0.0/8"},
       "10.0.0.1",
       "1.1.1.1, 203.0.113.7, 10.2.0.9, 10.1.0.3",
       "203.0.113.7"},
      {"outside the prefix is not a proxy", {"10.0.0.0/16"}, "10.0.0.1", "203.0.113.7, 10.1.0.3", "10.1.0.3"},
      {"every hop trusted: the leftmost", {"10.0.0.0/8"}, "10.0.0.1", "10.9.9.9, 10.1.0.3", "10.9.9.9"},
      {"no space after the comma", {"10.0.0.1"}, "10.0.0.1", "1.1.1.1,203.0.113.7", "203.0.113.7"},
      {"empty hops skipped", {"10.0.0.1"}, "10.0.0.1", "203.0.113.7, ,", "203.0.113.7"},
      {"unreadable hop: the proxy that reported it",
       {"10.0.0.0/8"},
       "10.0.0.1",
       "203.0.113.7, junk, 10.1.0.3",
       "10.1.0.3"},
      {"port after an IPv4 hop", {"10.0.0.1"}, "10.0.0.1", "203.0.113.7:41234", "203.0.113.7"},
      {"IPv6 hop in brackets with a port", {"10.0.0.1"}, "10.0.0.1", "[2001:db8::7]:443", "2001:db8::7"},
      {"IPv6 proxy network", {"fd00::/8"}, "fd12::1", "2001:db8::7", "2001:db8::7"},
      {"IPv4-mapped peer matches an IPv4 proxy",
       {"127.0.0.1"},
       "::ffff:127.0.0.1",
       "203.0.113.7",
       "203.0.113.7"},
      {"IPv4-mapped hop reads as IPv4", {"127.0.0.1"}, "127.0.0.1", "::ffff:203.0.113.7", "203.0.113.7"},
      {"IPv4-mapped peer without proxies", {}, "::ffff:198.51.100.4", "", "198.51.100.4"},
      {"odd prefix length", {"10.0.0.0/9"}, "10.127.255.255", "203.0.113.7", "203.0.113.7"},
      {"odd prefix length, just outside", {"10.0.0.0/9"}, "10.128.0.1", "203.0.113.7", "10.128.0.1"},
      {"every address", {"0.0.0.0/0"}, "192.0.2.1", "203.0.113.7", "203.0.113.7"},
  };
  for (const auto& c : cases) {
    // make_address without an error_code throws on bad text, so every peer in the table must be a
    // valid literal.
    EXPECT_EQ(proxies(c.trusted).client_address(ip::make_address(c.peer), c.forwarded_for), c.counted)
        << c.name;
  }
}

TEST(TrustedProxies, RefusesEntriesThatAreNotAnAddressOrNetwork) {
  // Covers a host name, prefixes one past each family's width, empty, non-numeric and negative
  // prefixes, an empty entry, and a comma-joined pair, which must be given as separate entries
  // instead.
  for (const std::string entry : {"proxy.example", "10.0.0.1/33", "::1/129", "10.0.0.0/", "10.0.0.0/8x",
                                  "10.0.0.0/-1", "", "10.0.0.1,10.0.0.2"}) {
    EXPECT_FALSE(TrustedProxies::parse({entry})) << entry;
  }
  // Every entry in one call must be accepted, including the /0 that trusts every IPv4 address.
  EXPECT_TRUE(TrustedProxies::parse({"10.0.0.1", "10.0.0.0/8", "::1", "fd00::/8", "0.0.0.0/0"}));
}

}  // namespace
}  // namespace crema::cloud
