/*
 * Checks the origin policy against a table of Origin values, and checks normalize on its own.
 * Accepted: no header, the desktop origin, the configured site in any letter case, and http pages
 * on localhost or 127.0.0.1. Refused: lookalike hosts, the wrong scheme, paths and "null". Further
 * tests show the built web site is allowed without configuration and that empty site settings add
 * nothing.
 */
#include "origin_policy.hpp"

#include <gtest/gtest.h>

namespace crema::bridge {
namespace {

TEST(OriginPolicy, WhoMayOpenTheSocket) {
  const OriginPolicy policy({"https://crema.example/ko/login", "http://127.0.0.1:54321"});
  struct Case {
    std::optional<std::string> origin;
    bool allowed;
  };
  const Case cases[] = {
      {std::nullopt, true},  // not a browser page
      {"crema://app", true},
      {"https://crema.example", true},
      {"HTTPS://Crema.Example", true},
      {"http://localhost:5173", true},
      {"http://localhost", true},
      {"http://127.0.0.1:54321", true},
      {"http://127.0.0.1:9999", true},
      {"https://crema.example.evil.test", false},
      {"https://evil.example", false},
      {"http://crema.example", false},  // scheme matters
      {"https://localhost:5173", false},
      {"http://localhost.evil.test", false},
      {"http://127.0.0.1.evil.test:80", false},
      {"http://localhost:5173/path", false},
      {"crema://other", false},
      {"null", false},
      {"", false},
  };
  for (const Case& c : cases) {
    // On failure the origin is printed, or "(none)" when the header was absent.
    EXPECT_EQ(policy.allows(c.origin), c.allowed) << c.origin.value_or("(none)");
  }
}

TEST(OriginPolicy, WithoutConfiguredSitesOnlyTheHostLocalPagesAndTheBuiltWebSite) {
  const OriginPolicy policy;
  EXPECT_TRUE(policy.allows("crema://app"));
  EXPECT_TRUE(policy.allows("http://localhost:3000"));
  // The built site is normalized first because it may be a URL with a path.
  EXPECT_TRUE(policy.allows(OriginPolicy::normalize(kBuiltWebSite)));
  EXPECT_FALSE(policy.allows("https://crema.example"));
}

TEST(OriginPolicy, TheProductWebSiteIsAllowedBesidesTheConfiguredOnes) {
  // A build for a hosted web edition: its pages reach a bridge the user started by hand, with no option
  // given.
  const OriginPolicy hosted({}, "https://cremalog.example/ko/login");
  EXPECT_TRUE(hosted.allows("https://cremalog.example"));
  EXPECT_FALSE(hosted.allows("http://cremalog.example"));
  // A different port makes a different origin, so an entry without a port does not cover 8443.
  EXPECT_FALSE(hosted.allows("https://cremalog.example:8443"));
  EXPECT_FALSE(hosted.allows("https://other.example"));

  const OriginPolicy with_more({"https://roastery.example", "https://lab.example:8443/"},
                               "https://cremalog.example");
  for (const char* origin :
       {"https://cremalog.example", "https://roastery.example", "https://lab.example:8443"}) {
    EXPECT_TRUE(with_more.allows(origin)) << origin;
  }
  // An empty or unusable site setting adds nothing.
  EXPECT_FALSE(OriginPolicy({}, "").allows("https://cremalog.example"));
  EXPECT_FALSE(OriginPolicy({}, "").allows(""));
}

TEST(OriginPolicy, Normalize) {
  EXPECT_EQ(OriginPolicy::normalize("https://Crema.Example:8443/ko/login?x=1"), "https://crema.example:8443");
  EXPECT_EQ(OriginPolicy::normalize("http://127.0.0.1:54321"), "http://127.0.0.1:54321");
  EXPECT_EQ(OriginPolicy::normalize("crema.example"), "");
  EXPECT_EQ(OriginPolicy::normalize("https://"), "");
}

}  // namespace
}  // namespace crema::bridge
