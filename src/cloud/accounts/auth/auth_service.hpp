// /auth/v1: e-mail and password accounts as @supabase/supabase-js v2 calls them — sign-up (session at once,
// no mail confirmation), password and refresh grants, the user record, sign-out and password recovery by
// mailed link. Passwords are Argon2id hashes, refresh tokens one-time and rotating with reuse detection, and
// sign-in is limited per client address (in memory) and per account (failed attempts in PostgreSQL, across
// all addresses).
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "access_tokens.hpp"
#include "account_store.hpp"
#include "accounts_config.hpp"
#include "auth_reply.hpp"
#include "http_types.hpp"
#include "rate_limiter.hpp"

namespace crema::cloud {

class AuthService {
 public:
  // `api_url` is this service's public base address, used in mailed links (never the request's Host header).
  AuthService(const AccountsConfig& config, std::string api_url, AccountStore& store,
              const TokenIssuer& tokens);

  // `path` follows /auth/v1; `query` is the raw query string.
  Response handle(const Request& request, std::string_view path, std::string_view query);

 private:
  Response sign_up(const Request& request);
  Response token(const Request& request, std::string_view query);
  Response password_grant(const Request& request, const nlohmann::json& body);
  Response refresh_grant(const Request& request, const nlohmann::json& body);
  Response get_user(const Request& request);
  Response update_user(const Request& request);
  Response logout(const Request& request, std::string_view query);
  Response recover(const Request& request, std::string_view query);
  Response verify(const Request& request, std::string_view query);

  Result<UserToken> bearer_user(const Request& request, AuthFailure& failure) const;
  Response session_answer(const Request& request, const SessionGrant& grant, std::string_view method,
                          const std::string& refresh_token);
  bool trusted_redirect(std::string_view url) const;

  const AccountsConfig& config_;
  std::string api_url_;
  AccountStore& store_;
  const TokenIssuer& tokens_;
  std::string mail_key_;
  std::string dummy_hash_;  // verified against when the address is unknown, so both cases take as long
  RateLimiter signins_;
  RateLimiter refreshes_;
  RateLimiter signups_;
  RateLimiter mails_;
  RateLimiter mails_per_recipient_;  // one recovery mail per e-mail address per minute
};

}  // namespace crema::cloud
