// Request limits of the account service and web-service API; crema-cloud's flags can raise them.
#pragma once

#include <cstddef>

namespace crema::cloud {

// Per client address unless said otherwise. Sign-in and refresh windows are five minutes, mail and sign-up an
// hour.
struct RateLimits {
  size_t signins_per_address = 60;
  size_t refreshes_per_address = 300;
  size_t signups_per_address = 30;
  size_t mails_per_address = 30;
  size_t api_calls_per_address = 300;  // per minute, every /api endpoint together
  size_t analytics_writes_per_address = 120;  // per minute, writes to the tables anyone may write
  // Across all addresses, in PostgreSQL: past this many failures in an hour, each address that failed for the
  // account waits min(2^(n-1) s, 15 min) after its last failure before its next try is checked.
  int failed_signins_per_account = 100;
};

}  // namespace crema::cloud
