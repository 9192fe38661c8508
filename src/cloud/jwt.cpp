/*
 * Signs and verifies HS256 tokens with libsodium's HMAC-SHA256. verify_hs256 first requires
 * exactly three dot-separated segments and checks the header's algorithm. It then compares the
 * signature in constant time over the header and payload text. Only after that does it parse the
 * claims and check exp and nbf, reporting each refusal as a JwtFault. sign_hs256 always writes the
 * same fixed header, which check_header accepts by plain string comparison.
 */
#include "jwt.hpp"

#include <sodium.h>

#include <array>
#include <stdexcept>

#include "base64url.hpp"

namespace crema::cloud {
namespace {

using Mac = std::array<unsigned char, crypto_auth_hmacsha256_BYTES>;

Mac hmac_sha256(std::string_view key, std::string_view message) {
  // sodium_init may be called again and again: it returns 0 on the first success and 1 after that,
  // so only a negative value is a failure.
  if (sodium_init() < 0) throw std::runtime_error("libsodium failed to initialise");
  crypto_auth_hmacsha256_state state;
  crypto_auth_hmacsha256_init(&state, reinterpret_cast<const unsigned char*>(key.data()), key.size());
  crypto_auth_hmacsha256_update(&state, reinterpret_cast<const unsigned char*>(message.data()),
                                message.size());
  Mac mac;
  crypto_auth_hmacsha256_final(&state, mac.data());
  // Wiping the state clears the key-derived pads from the stack once the MAC is out.
  sodium_memzero(&state, sizeof state);
  return mac;
}

JwtError fail(JwtFault fault, std::string message) {
  return JwtError{fault, std::move(message)};
}

std::variant<nlohmann::json, JwtError> decode_segment(std::string_view segment) {
  auto bytes = base64url_decode(segment);
  if (!bytes) return fail(JwtFault::malformed, "Invalid JWT: a segment is not base64url");
  // With exceptions turned off, bad input gives a discarded value instead of a throw.
  auto json = nlohmann::json::parse(*bytes, nullptr, false);
  if (json.is_discarded() || !json.is_object())
    return fail(JwtFault::malformed, "Invalid JWT: a segment is not a JSON object");
  return json;
}

std::optional<JwtError> check_times(const nlohmann::json& claims, int64_t now) {
  auto exp = claims.find("exp");
  if (exp != claims.end()) {
    if (!exp->is_number()) return fail(JwtFault::malformed, "Invalid JWT: exp is not a number");
    // exp is compared as a double, and a token expires at the exact second of exp: exp 100 fails
    // at now 100.
    if (now >= exp->get<double>()) return fail(JwtFault::expired, "JWT expired");
  }
  auto nbf = claims.find("nbf");
  if (nbf != claims.end()) {
    if (!nbf->is_number()) return fail(JwtFault::malformed, "Invalid JWT: nbf is not a number");
    // nbf 110 fails at now 109 and passes at now 110.
    if (now < nbf->get<double>()) return fail(JwtFault::not_yet_valid, "JWT not yet valid");
  }
  return std::nullopt;
}

// The header every HS256 signer here writes, encoded; it is accepted without decoding, any other is read.
const std::string kStandardHeader = base64url_encode(R"({"alg":"HS256","typ":"JWT"})");

std::optional<JwtError> check_header(std::string_view segment) {
  // Any other header, even the same JSON with different spacing or key order, is decoded and must
  // name HS256.
  if (segment == kStandardHeader) return std::nullopt;
  auto header = decode_segment(segment);
  if (auto* e = std::get_if<JwtError>(&header)) return *e;
  auto alg = std::get<nlohmann::json>(header).find("alg");
  if (alg == std::get<nlohmann::json>(header).end() || *alg != "HS256")
    return fail(JwtFault::bad_algorithm, "Invalid JWT: algorithm not allowed");
  return std::nullopt;
}

}  // namespace

std::string sign_hs256(const nlohmann::json& claims, std::string_view secret) {
  std::string signing_input =
      base64url_encode(R"({"alg":"HS256","typ":"JWT"})") + "." + base64url_encode(claims.dump());
  Mac mac = hmac_sha256(secret, signing_input);
  return signing_input + "." +
         base64url_encode(std::string_view(reinterpret_cast<const char*>(mac.data()), mac.size()));
}

std::variant<VerifiedJwt, JwtError> verify_hs256(std::string_view token, std::string_view secret,
                                                 int64_t now) {
  auto first = token.find('.');
  // With no first dot, second stays npos and the three-part check fails; "a.b.c.d" fails on the
  // third find.
  auto second = first == std::string_view::npos ? first : token.find('.', first + 1);
  if (second == std::string_view::npos || token.find('.', second + 1) != std::string_view::npos)
    return fail(JwtFault::malformed, "Invalid JWT: expected 3 parts");

  if (auto e = check_header(token.substr(0, first))) return *e;

  auto signature = base64url_decode(token.substr(second + 1));
  if (!signature || signature->size() != crypto_auth_hmacsha256_BYTES)
    return fail(JwtFault::bad_signature, "JWSError JWSInvalidSignature");
  // The MAC covers the header and payload exactly as sent, up to the second dot, so a change to
  // either text fails here.
  Mac expected = hmac_sha256(secret, token.substr(0, second));
  if (sodium_memcmp(expected.data(), signature->data(), expected.size()) != 0)
    return fail(JwtFault::bad_signature, "JWSError JWSInvalidSignature");

  // Claims are decoded only after the signature passes, so an unsigned payload is never parsed.
  auto payload_text = base64url_decode(token.substr(first + 1, second - first - 1));
  if (!payload_text) return fail(JwtFault::malformed, "Invalid JWT: a segment is not base64url");
  auto claims = nlohmann::json::parse(*payload_text, nullptr, false);
  if (claims.is_discarded() || !claims.is_object())
    return fail(JwtFault::malformed, "Invalid JWT: a segment is not a JSON object");
  if (auto e = check_times(claims, now)) return *e;
  return VerifiedJwt{std::move(claims), std::move(*payload_text)};
}

}  // namespace crema::cloud
