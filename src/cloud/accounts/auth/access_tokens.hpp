// Access tokens of signed-in users (HS256 with the gateway's secret, so /rest/v1 accepts them as they are)
// and the session answer the client library stores. Verification here is for the account service's own
// endpoints, which need the user and session a token names, not just a database role.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "account_store.hpp"
#include "result.hpp"

namespace crema::cloud {

struct UserToken {
  std::string user_id;
  std::string session_id;
  std::string email;
};

class TokenIssuer {
 public:
  TokenIssuer(std::string secret, int64_t ttl_seconds) : secret_(std::move(secret)), ttl_(ttl_seconds) {}

  int64_t ttl() const { return ttl_; }

  // `method` names how the session began ("password", "recovery"), for the amr claim.
  std::string access_token(const SessionGrant& grant, std::string_view method, int64_t now) const;

  // {access_token, token_type, expires_in, expires_at, refresh_token, user}
  nlohmann::json session_body(const SessionGrant& grant, std::string_view method,
                              std::string_view refresh_token, int64_t now) const;

  // A user's access token: valid signature, not expired, role and audience "authenticated", sub and
  // session_id.
  Result<UserToken> verify(std::string_view token, int64_t now) const;

 private:
  std::string secret_;
  int64_t ttl_;
};

}  // namespace crema::cloud
