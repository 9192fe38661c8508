// Settings of the account service, storage and web-service API, filled from crema-cloud's flags.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

namespace crema::cloud {

// Per client address unless said otherwise. Sign-in and refresh windows are five minutes, mail and sign-up an
// hour.
struct RateLimits {
  size_t signins_per_address = 60;
  size_t refreshes_per_address = 300;
  size_t signups_per_address = 30;
  size_t mails_per_address = 30;
  size_t api_calls_per_address = 300;  // per minute, every /api endpoint together
  // Across all addresses, in PostgreSQL: past this many failures in an hour the account takes no sign-in at
  // all.
  int failed_signins_per_account = 100;
};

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
