/*
 * Tests base64url round trips and rejections, then signs tokens with sign_hs256. It checks that
 * verify_hs256 accepts them and returns the expected JwtFault for each broken or forged variant.
 * All times are relative to the fixed kNow, so the outcomes do not depend on the clock.
 */
#include "jwt.hpp"

#include <gtest/gtest.h>

#include "base64url.hpp"

namespace crema::cloud {
namespace {

const std::string kSecret = "a-test-secret-that-is-long-enough-0123456789";
constexpr int64_t kNow = 1'800'000'000;

std::string segment(const std::string& json) {
  return base64url_encode(json);
}

// Builds a signed user token whose aud and secret have defaults, so each case changes only what it
// tests.
std::string user_token(int64_t exp, const std::string& aud = "authenticated",
                       const std::string& secret = kSecret) {
  return sign_hs256({{"sub", "00000000-0000-4000-8000-00000000000a"},
                     {"role", "authenticated"},
                     {"aud", aud},
                     {"exp", exp}},
                    secret);
}

TEST(Base64Url, RoundTripsAndRejectsForeignCharacters) {
  for (const std::string& bytes :
       std::vector<std::string>{"", "f", "fo", "foo", "foob", std::string("\xff\xfe\x00\x01", 4)}) {
    auto decoded = base64url_decode(base64url_encode(bytes));
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(*decoded, bytes);
  }
  // The decoder accepts only the URL alphabet with no padding: "+" and "=" are refused, and a
  // single leftover character holds too few bits for a byte.
  EXPECT_FALSE(base64url_decode("ab+c").has_value());
  EXPECT_FALSE(base64url_decode("abc=").has_value());
  EXPECT_FALSE(base64url_decode("a").has_value());
}

TEST(Jwt, VerifiesWhatItSigns) {
  auto result = verify_hs256(user_token(kNow + 60), kSecret, kNow);
  ASSERT_TRUE(std::holds_alternative<VerifiedJwt>(result));
  EXPECT_EQ(std::get<VerifiedJwt>(result).claims["role"], "authenticated");
  EXPECT_EQ(nlohmann::json::parse(std::get<VerifiedJwt>(result).claims_text)["exp"], kNow + 60);
}

TEST(Jwt, RefusesForgedAndBrokenTokens) {
  std::string good = user_token(kNow + 60);
  // These slices split good at its first and last dots into header with payload, payload alone and
  // signature alone.
  std::string header_and_payload = good.substr(0, good.rfind('.'));
  std::string payload = good.substr(good.find('.') + 1, good.rfind('.') - good.find('.') - 1);
  std::string signature = good.substr(good.rfind('.') + 1);
  // Used with the genuine header and signature, so only the MAC comparison can tell the payload
  // changed.
  std::string forged_payload = segment(R"({"sub":"b","role":"service_role","exp":9999999999})");
  struct Case {
    std::string name;
    std::string token;
    JwtFault fault;
  };
  // The alg none and HS512 cases fail at the header check before any signature is compared, so
  // even a valid signature gives bad_algorithm. An empty signature decodes to zero bytes and fails
  // the length check. An exp equal to kNow already counts as expired. The empty token has no dot
  // and fails the three-part check.
  const std::vector<Case> cases = {
      {"alg none", segment(R"({"alg":"none","typ":"JWT"})") + "." + payload + ".", JwtFault::bad_algorithm},
      {"alg none with signature", segment(R"({"alg":"none"})") + "." + payload + "." + signature,
       JwtFault::bad_algorithm},
      {"other algorithm", segment(R"({"alg":"HS512"})") + "." + payload + "." + signature,
       JwtFault::bad_algorithm},
      {"wrong key", user_token(kNow + 60, "authenticated", "another-secret-of-the-same-length-0123456789"),
       JwtFault::bad_signature},
      {"unsigned", header_and_payload + ".", JwtFault::bad_signature},
      {"payload swapped", good.substr(0, good.find('.')) + "." + forged_payload + "." + signature,
       JwtFault::bad_signature},
      {"expired", user_token(kNow), JwtFault::expired},
      {"two parts", header_and_payload, JwtFault::malformed},
      {"four parts", good + ".x", JwtFault::malformed},
      {"header not base64", "!!!." + payload + "." + signature, JwtFault::malformed},
      {"header not json", segment("not json") + "." + payload + "." + signature, JwtFault::malformed},
      {"empty", "", JwtFault::malformed},
  };
  // Each case must fail with its own fault, so a token refused for a different reason also fails
  // the test.
  for (const auto& c : cases) {
    auto result = verify_hs256(c.token, kSecret, kNow);
    ASSERT_TRUE(std::holds_alternative<JwtError>(result)) << c.name;
    EXPECT_EQ(std::get<JwtError>(result).fault, c.fault) << c.name;
  }
}

TEST(Jwt, RefusesATokenBeforeItsNotBefore) {
  auto token = sign_hs256({{"role", "anon"}, {"nbf", kNow + 10}}, kSecret);
  auto result = verify_hs256(token, kSecret, kNow);
  ASSERT_TRUE(std::holds_alternative<JwtError>(result));
  EXPECT_EQ(std::get<JwtError>(result).fault, JwtFault::not_yet_valid);
}

}  // namespace
}  // namespace crema::cloud
