// Stage two of every data route: the `apikey` and the bearer token become the database role and the JWT
// claims a request runs with. The apikey must be the project's anon or service key; a bearer token, when
// sent, must be a valid anon, service or user token (user tokens carry aud "authenticated").
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "api_error.hpp"

namespace crema::cloud {

struct AuthContext {
  std::string role;    // anon, authenticated or service_role
  std::string claims;  // the token payload as JSON text
  bool anonymous() const { return role == "anon"; }
};

class Authenticator {
 public:
  explicit Authenticator(std::string secret);

  // `bearer` is the Authorization header's value, if any; `now` in seconds since the epoch.
  ApiResult<AuthContext> authenticate(std::optional<std::string_view> apikey,
                                      std::optional<std::string_view> authorization, int64_t now);

 private:
  struct Cached {
    AuthContext context;
    std::optional<int64_t> expires;
  };

  ApiResult<AuthContext> verify(std::string_view token, int64_t now);
  ApiResult<Cached> verify_uncached(std::string_view token, int64_t now);

  std::string secret_;
  std::mutex mutex_;
  std::unordered_map<std::string, Cached> cache_;  // verified tokens; `exp` is still checked on every use
};

}  // namespace crema::cloud
