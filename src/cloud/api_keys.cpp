/*
 * Signs an HS256 key for the given role, issued at `now` and expiring ten 365-day years later,
 * leap days not counted.
 */
#include "api_keys.hpp"

#include "jwt.hpp"

namespace crema::cloud {

std::string make_api_key(std::string_view role, std::string_view secret, int64_t now) {
  constexpr int64_t kTenYears = 10LL * 365 * 24 * 3600;
  nlohmann::json claims = {{"role", role}, {"iss", "crema-cloud"}, {"iat", now}, {"exp", now + kTenYears}};
  return sign_hs256(claims, secret);
}

}  // namespace crema::cloud
