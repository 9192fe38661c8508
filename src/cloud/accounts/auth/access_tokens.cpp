/*
 * Issues and checks HS256 access tokens. access_token builds the claims from a session grant and
 * signs them, and session_body wraps that token with the refresh token and the user. verify
 * accepts only tokens whose signature and expiry pass and whose claims name a user session.
 */
#include "access_tokens.hpp"

#include "jwt.hpp"

namespace crema::cloud {
namespace {

// Returns an empty string when the claim is missing or not a string, so the checks in verify fail
// instead of throwing.
std::string string_claim(const nlohmann::json& claims, const char* name) {
  auto it = claims.find(name);
  return it != claims.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

std::string TokenIssuer::access_token(const SessionGrant& grant, std::string_view method, int64_t now) const {
  const nlohmann::json& user = grant.user;
  // exp is now plus the TTL: issued at 1000 with a 3600-second TTL, the token expires at 4600. sub
  // and email fall back to empty strings if the user object lacks them.
  nlohmann::json claims = {
      {"aud", "authenticated"},
      {"exp", now + ttl_},
      {"iat", now},
      {"iss", "crema-cloud"},
      {"sub", user.value("id", "")},
      {"email", user.value("email", "")},
      {"phone", ""},
      {"app_metadata", user.value("app_metadata", nlohmann::json::object())},
      {"user_metadata", user.value("user_metadata", nlohmann::json::object())},
      {"role", "authenticated"},
      {"aal", "aal1"},
      {"amr", nlohmann::json::array({{{"method", method}, {"timestamp", now}}})},
      {"session_id", grant.session_id},
      {"is_anonymous", false},
  };
  return sign_hs256(claims, secret_);
}

nlohmann::json TokenIssuer::session_body(const SessionGrant& grant, std::string_view method,
                                         std::string_view refresh_token, int64_t now) const {
  // expires_at equals the token's exp claim because both use the same now.
  return {{"access_token", access_token(grant, method, now)},
          {"token_type", "bearer"},
          {"expires_in", ttl_},
          {"expires_at", now + ttl_},
          {"refresh_token", refresh_token},
          {"user", grant.user}};
}

Result<UserToken> TokenIssuer::verify(std::string_view token, int64_t now) const {
  auto verified = verify_hs256(token, secret_, now);
  if (auto* error = std::get_if<JwtError>(&verified)) return Error{error->message};
  const nlohmann::json& claims = std::get<VerifiedJwt>(verified).claims;
  if (string_claim(claims, "role") != "authenticated" || string_claim(claims, "aud") != "authenticated")
    return Error{"not a user's access token"};
  UserToken user{string_claim(claims, "sub"), string_claim(claims, "session_id"),
                 string_claim(claims, "email")};
  // An empty email is allowed; only the user and session ids are required.
  if (user.user_id.empty() || user.session_id.empty()) return Error{"the token names no user session"};
  return user;
}

}  // namespace crema::cloud
