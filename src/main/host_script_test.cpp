/*
 * Checks is_app_page against a table of URIs: the bare origin, or the origin followed by '/', '?'
 * or '#', passes, while a longer host, userinfo, a port, the origin embedded later in a URI, and
 * empty input all fail.
 */
#include "host_script.hpp"

#include <gtest/gtest.h>

namespace crema::host {
namespace {

TEST(IsAppPage, OnlyTheHostsOwnOrigin) {
  const std::pair<const char*, bool> cases[] = {
      {"crema://app", true},
      {"crema://app/", true},
      {"crema://app/ko/login", true},
      {"crema://app?x=1", true},
      {"crema://app#top", true},
      {"crema://application/ko/login", false},
      {"crema://app.evil.example/", false},
      {"crema://app@evil.example/", false},
      {"crema://app:80/", false},
      {"https://crema.example/crema://app/", false},
      {"about:blank", false},
      {"", false},
  };
  for (const auto& [uri, expected] : cases) EXPECT_EQ(is_app_page(uri), expected) << uri;
}

}  // namespace
}  // namespace crema::host
