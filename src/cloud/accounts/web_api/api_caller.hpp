// Who is calling /api: the user and session of the presented access token (bearer, else the session cookie),
// provided the session has not been ended and, for cookie-borne writes, the Origin is trusted.
#pragma once

#include <string>

#include "access_tokens.hpp"
#include "account_store.hpp"
#include "accounts_config.hpp"
#include "api_error.hpp"
#include "browser_session.hpp"
#include "http_types.hpp"

namespace crema::cloud {

struct ApiCaller {
  std::string user_id;
  std::string session_id;
  std::string email;
  Credential via = Credential::none;
};

class ApiCallers {
 public:
  ApiCallers(const AccountsConfig& config, const TokenIssuer& tokens, AccountStore& store)
      : config_(config), tokens_(tokens), store_(store) {}

  // 401 without a valid live session, 403 for a cookie-borne write from a foreign Origin, 503 when the
  // database cannot tell; the ApiError's message is the text to show.
  ApiResult<ApiCaller> identify(const Request& request) const;

 private:
  const AccountsConfig& config_;
  const TokenIssuer& tokens_;
  AccountStore& store_;
};

}  // namespace crema::cloud
