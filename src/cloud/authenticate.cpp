#include "authenticate.hpp"

#include <cmath>

#include "jwt.hpp"

namespace crema::cloud {
namespace {

constexpr size_t kCacheLimit = 20000;

ApiError unauthorized(std::string code, std::string message) {
  return ApiError{401, std::move(code), std::move(message), std::nullopt, std::nullopt};
}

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

std::optional<std::string_view> bearer_token(std::string_view authorization) {
  constexpr std::string_view kPrefix = "bearer ";
  if (authorization.size() <= kPrefix.size()) return std::nullopt;
  for (size_t i = 0; i < kPrefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(authorization[i])) != kPrefix[i]) return std::nullopt;
  }
  return authorization.substr(kPrefix.size());
}

}  // namespace

Authenticator::Authenticator(std::string secret) : secret_(std::move(secret)) {}

ApiResult<Authenticator::Cached> Authenticator::verify_uncached(std::string_view token, int64_t now) {
  auto verified = verify_hs256(token, secret_, now);
  if (auto* error = std::get_if<JwtError>(&verified)) {
    bool claims_fault = error->fault == JwtFault::expired || error->fault == JwtFault::not_yet_valid;
    return unauthorized(claims_fault ? "PGRST303" : "PGRST301", error->message);
  }
  auto& jwt = std::get<VerifiedJwt>(verified);
  auto role = jwt.claims.find("role");
  std::string role_name = role != jwt.claims.end() && role->is_string() ? role->get<std::string>() : "anon";
  if (role_name == "authenticated" && !audience_is_authenticated(jwt.claims))
    return unauthorized("PGRST303", "JWT audience claim is not 'authenticated'");
  if (role_name != "anon" && role_name != "authenticated" && role_name != "service_role")
    return unauthorized("PGRST303", "JWT role is not allowed");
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
      if (!hit->second.expires || now < *hit->second.expires) return hit->second.context;
      cache_.erase(hit);
    }
  }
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
  if (!apikey || apikey->empty()) {
    ApiError error = unauthorized("PGRST302", "No API key found in request");
    error.hint = "No `apikey` request header or url param was found.";
    return error;
  }
  auto key_context = verify(*apikey, now);
  if (!key_context) return key_context;
  if (key_context.value().role == "authenticated") return unauthorized("PGRST301", "Invalid API key");
  if (!authorization) return key_context;
  auto token = bearer_token(*authorization);
  if (!token) return unauthorized("PGRST301", "Authorization header is not a bearer token");
  if (*token == *apikey) return key_context;
  return verify(*token, now);
}

}  // namespace crema::cloud
