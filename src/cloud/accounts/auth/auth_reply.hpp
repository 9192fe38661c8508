// Answers of /auth/v1 in the shape auth-js reads: JSON, the X-Supabase-Api-Version header (so the client
// takes the error code from `code`), errors as {code, error_code, msg}. The texts are the ones the sign-in
// and sign-up screens match on ("Invalid login credentials", "User already registered", "… rate limit …").
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "http_types.hpp"

namespace crema::cloud {

inline constexpr std::string_view kAuthApiVersion = "2024-01-01";

struct AuthFailure {
  unsigned status = 400;
  std::string code;
  std::string msg;
  nlohmann::json extra = nlohmann::json::object();  // more fields, e.g. weak_password.reasons
};

Response auth_json(const Request& request, unsigned status, const nlohmann::json& body);
Response auth_failure(const Request& request, const AuthFailure& failure);
Response auth_no_content(const Request& request);

namespace auth_failures {

AuthFailure bad_json();
AuthFailure invalid_email();
AuthFailure weak_password();
AuthFailure password_too_long();
AuthFailure already_registered();
AuthFailure email_change_refused();
AuthFailure reauthentication_needed();
AuthFailure invalid_credentials();
AuthFailure account_slowed();
AuthFailure request_rate_limit();
AuthFailure email_rate_limit();
AuthFailure refresh_not_found();
AuthFailure refresh_already_used();
AuthFailure bad_jwt(std::string reason);
AuthFailure no_authorization();
AuthFailure session_not_found();
AuthFailure not_found();
AuthFailure unexpected();

}  // namespace auth_failures

}  // namespace crema::cloud
