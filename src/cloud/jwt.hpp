// HS256 JSON Web Tokens: signing and verification of signature, algorithm and time claims.
// Which roles and audiences a request may carry is decided by the authenticate stage, not here.
#pragma once

#include <chrono>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <variant>

namespace crema::cloud {

enum class JwtFault { malformed, bad_algorithm, bad_signature, expired, not_yet_valid };

struct JwtError {
  JwtFault fault;
  std::string message;
};

struct VerifiedJwt {
  nlohmann::json claims;
  std::string claims_text;  // the payload exactly as signed, handed to the database as request.jwt.claims
};

// Seconds since the epoch, the unit of `iat`, `exp` and `nbf`.
inline int64_t now_seconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

std::string sign_hs256(const nlohmann::json& claims, std::string_view secret);

// `now` in seconds since the epoch; `exp` and `nbf` are checked when present.
std::variant<VerifiedJwt, JwtError> verify_hs256(std::string_view token, std::string_view secret,
                                                 int64_t now);

}  // namespace crema::cloud
