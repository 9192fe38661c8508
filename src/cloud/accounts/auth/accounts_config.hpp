// Settings of the account service, storage and web-service API, filled from crema-cloud's flags.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

#include "rate_limits.hpp"

namespace crema::cloud {

struct AccountsConfig {
  std::string jwt_secret;
  // WEB_URL: the web site's base address, for invitation links and the default landing of recovery links.
  std::string web_url;
  // Lower-case origins trusted for cookie-authenticated writes and as redirect targets (WEB_URL's origin is
  // added).
  std::set<std::string> trusted_origins;
  int64_t access_token_ttl_s = 3600;
  std::chrono::seconds refresh_reuse_grace{10};
  std::chrono::hours invite_ttl{24 * 7};
  RateLimits limits;

  bool secure_cookies() const { return web_url.starts_with("https://"); }
};

}  // namespace crema::cloud
