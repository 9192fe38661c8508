// /api: the product's web-service endpoints — account deletion, the recovery flag, consent, team invitations
// and the order operations. Every endpoint but consent needs a caller (ApiCallers); consent never fails
// visibly.
#pragma once

#include <string_view>

#include "accounts_config.hpp"
#include "api_caller.hpp"
#include "http_types.hpp"
#include "order_channels.hpp"
#include "rate_limiter.hpp"
#include "service_db.hpp"

namespace crema::cloud {

class WebApi {
 public:
  WebApi(const AccountsConfig& config, ServiceDb& db, const ApiCallers& callers,
         OrderChannelService& channels);

  // `path` follows /api.
  Response handle(const Request& request, std::string_view path);

 private:
  Response delete_account(const Request& request, const ApiCaller& caller);
  Response consume_recovery_flag(const Request& request);
  Response record_consent(const Request& request);

  const AccountsConfig& config_;
  ServiceDb& db_;
  const ApiCallers& callers_;
  OrderChannelService& channels_;
  RateLimiter calls_;
};

}  // namespace crema::cloud
