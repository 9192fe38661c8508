/*
 * Checks parse_options. Test-only flags are refused without --test-mode in any order, accepted
 * with it, and defaults hold when they are absent. Trusted proxies are gathered from repeated
 * flags and comma lists, and a malformed entry fails the whole parse.
 */
#include "options.hpp"

#include <gtest/gtest.h>

namespace crema::cloud {
namespace {

// Adds the flags serve needs; parse_options never opens the secret file, so /dev/null is enough.
std::vector<std::string> with_required(std::vector<std::string> flags) {
  flags.insert(flags.end(), {"--db", "dbname=crema", "--jwt-secret-file", "/dev/null"});
  return flags;
}

TEST(Options, RefusesTestSettingsWithoutTestMode) {
  struct Case {
    std::vector<std::string> flags;
    bool accepted;
  };
  const std::vector<Case> cases = {
      {{"--refresh-grace-s", "2"}, false},
      {{"--fake-order-channels"}, false},
      {{"--fake-order-channels", "--refresh-grace-s", "2"}, false},
      {{"--test-mode", "--refresh-grace-s", "2"}, true},
      {{"--refresh-grace-s", "2", "--test-mode"}, true},
      {{"--fake-order-channels", "--test-mode"}, true},
      {{"--test-mode"}, true},
      {{}, true},
  };
  for (const auto& c : cases) {
    auto parsed = parse_options(with_required(c.flags));
    std::string shown = ::testing::PrintToString(c.flags);
    ASSERT_EQ(static_cast<bool>(parsed), c.accepted) << shown;
    if (!c.accepted) {
      // A refusal must name --test-mode so that the user learns how to proceed.
      EXPECT_NE(parsed.error().message.find("--test-mode"), std::string::npos) << shown;
    }
  }
  auto test =
      parse_options(with_required({"--test-mode", "--refresh-grace-s", "2", "--fake-order-channels"}));
  ASSERT_TRUE(test);
  EXPECT_EQ(test.value().refresh_grace_s, 2u);
  EXPECT_TRUE(test.value().fake_order_channels);
  auto shipped = parse_options(with_required({}));
  ASSERT_TRUE(shipped);
  EXPECT_FALSE(shipped.value().test_mode);
  EXPECT_EQ(shipped.value().refresh_grace_s, 10u);
  EXPECT_FALSE(shipped.value().fake_order_channels);
}

TEST(Options, ReadsTrustedProxiesFromRepeatedFlagsAndLists) {
  auto parsed =
      parse_options(with_required({"--trusted-proxy", "10.0.0.1,10.1.0.0/16", "--trusted-proxy", "::1"}));
  ASSERT_TRUE(parsed);
  const TrustedProxies& proxies = parsed.value().trusted_proxies;
  for (const char* address : {"10.0.0.1", "10.1.200.3", "::1"})
    EXPECT_TRUE(proxies.contains(boost::asio::ip::make_address(address))) << address;
  EXPECT_FALSE(proxies.contains(boost::asio::ip::make_address("10.0.0.2")));
  // A trailing comma yields an empty entry and a host name is not an address; either one fails the
  // parse.
  EXPECT_FALSE(parse_options(with_required({"--trusted-proxy", "10.0.0.1,"})));
  EXPECT_FALSE(parse_options(with_required({"--trusted-proxy", "proxy.example"})));
  EXPECT_TRUE(parse_options(with_required({})).value().trusted_proxies.empty());
}

}  // namespace
}  // namespace crema::cloud
