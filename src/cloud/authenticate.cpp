/*
 * Verifies the apikey and the optional bearer token as HS256 JWTs against the project secret and
 * maps each to anon, authenticated or service_role. authenticate calls verify for each token;
 * verify checks a mutex-guarded cache keyed by the full token text and falls back to
 * verify_uncached, which checks the signature and claims. A cached entry holds its rounded-up exp,
 * so expiry is still enforced on cache hits.
 */
#include "authenticate.hpp"

#include <cmath>

#include "api_errors.hpp"
#include "jwt.hpp"
#include "request_fields.hpp"

namespace crema::cloud {
namespace {

// When the cache holds this many entries, it is emptied completely before the next insert.
constexpr size_t kCacheLimit = 20000;

// aud may be a string or an array containing "authenticated"; any other type, or no aud, fails.
bool audience_is_authenticated(const nlohmann::json& claims) {
  auto aud = claims.find("aud");
  if (aud == claims.end()) return false;
  if (aud->is_string()) return *aud == "authenticated";
  if (aud->is_array()) {
    for (const auto& a : *aud) {
      if (a == "authenticated") return true;
    }
  }
  return false;
}

}  // namespace

Authenticator::Authenticator(std::string secret) : secret_(std::move(secret)) {}

ApiResult<Authenticator::Cached> Authenticator::verify_uncached(std::string_view token, int64_t now) {
  auto verified = verify_hs256(token, secret_, now);
  if (auto* error = std::get_if<JwtError>(&verified)) {
    // Expired and not-yet-valid tokens become PGRST303; every other JWT fault becomes PGRST301.
    bool claims_fault = error->fault == JwtFault::expired || error->fault == JwtFault::not_yet_valid;
    return claims_fault ? api_errors::jwt_claims_rejected(error->message)
                        : api_errors::invalid_jwt(error->message);
  }
  auto& jwt = std::get<VerifiedJwt>(verified);
  auto role = jwt.claims.find("role");
  // A token without a string role is treated as anon.
  std::string role_name = role != jwt.claims.end() && role->is_string() ? role->get<std::string>() : "anon";
  if (role_name == "authenticated" && !audience_is_authenticated(jwt.claims))
    return api_errors::wrong_audience();
  if (role_name != "anon" && role_name != "authenticated" && role_name != "service_role")
    return api_errors::role_not_allowed();
  std::optional<int64_t> expires;
  if (auto exp = jwt.claims.find("exp"); exp != jwt.claims.end())
    expires = static_cast<int64_t>(std::ceil(exp->get<double>()));
  return Cached{AuthContext{std::move(role_name), std::move(jwt.claims_text)}, expires};
}

ApiResult<AuthContext> Authenticator::verify(std::string_view token, int64_t now) {
  std::string key(token);
  {
    std::lock_guard lock(mutex_);
    auto hit = cache_.find(key);
    if (hit != cache_.end()) {
      // An entry without exp stays valid in the cache. An expired entry is erased and verified
      // again, and that check reports the expiry.
      if (!hit->second.expires || now < *hit->second.expires) return hit->second.context;
      cache_.erase(hit);
    }
  }
  // The lock is not held while verifying, so two threads may check the same token at once; emplace
  // then keeps the entry inserted first.
  auto verified = verify_uncached(token, now);
  if (!verified) return verified.error();
  AuthContext context = verified.value().context;
  std::lock_guard lock(mutex_);
  if (cache_.size() >= kCacheLimit) cache_.clear();
  cache_.emplace(std::move(key), std::move(verified.value()));
  return context;
}

ApiResult<AuthContext> Authenticator::authenticate(std::optional<std::string_view> apikey,
                                                   std::optional<std::string_view> authorization,
                                                   int64_t now) {
  if (!apikey || apikey->empty()) return api_errors::no_api_key();
  auto key_context = verify(*apikey, now);
  if (!key_context) return key_context;
  // A user token is never accepted as the apikey. A bearer equal to the apikey reuses the apikey's
  // result and skips a second lookup.
  if (key_context.value().role == "authenticated") return api_errors::invalid_api_key();
  if (!authorization) return key_context;
  auto token = bearer_token(*authorization);
  if (!token) return api_errors::not_a_bearer_token();
  if (*token == *apikey) return key_context;
  return verify(*token, now);
}

}  // namespace crema::cloud
