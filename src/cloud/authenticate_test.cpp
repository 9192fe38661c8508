/*
 * Tests Authenticator with tokens signed by a fixed secret at a fixed clock: which role wins,
 * which inputs are refused and with which code, and that a cached token still expires.
 */
#include "authenticate.hpp"

#include <gtest/gtest.h>

#include "jwt.hpp"

namespace crema::cloud {
namespace {

const std::string kSecret = "a-test-secret-that-is-long-enough-0123456789";
// A fixed clock makes expiry checks deterministic.
constexpr int64_t kNow = 1'800'000'000;

// The default aud passes the audience check; any other value makes the token fail it.
std::string user_token(int64_t exp, const std::string& aud = "authenticated") {
  return sign_hs256({{"sub", "00000000-0000-4000-8000-00000000000a"},
                     {"role", "authenticated"},
                     {"aud", aud},
                     {"exp", exp}},
                    kSecret);
}

class AuthenticatorTest : public ::testing::Test {
 protected:
  // The fixture keys are valid until kNow + 1000. Each test gets a fresh Authenticator, so its
  // cache starts empty.
  std::string anon_ = sign_hs256({{"role", "anon"}, {"iss", "crema-cloud"}, {"exp", kNow + 1000}}, kSecret);
  std::string service_ = sign_hs256({{"role", "service_role"}, {"exp", kNow + 1000}}, kSecret);
  Authenticator auth_{kSecret};
};

TEST_F(AuthenticatorTest, PicksTheRoleOfTheBearerTokenOrTheApikey) {
  struct Case {
    std::string name;
    std::optional<std::string> authorization;
    std::string role;
  };
  const std::vector<Case> cases = {
      {"apikey alone", std::nullopt, "anon"},
      {"anon key as bearer", "Bearer " + anon_, "anon"},
      {"user token", "Bearer " + user_token(kNow + 60), "authenticated"},
      {"lower-case scheme", "bearer " + user_token(kNow + 60), "authenticated"},
      {"service key", "Bearer " + service_, "service_role"},
  };
  for (const auto& c : cases) {
    // Every case sends the anon key as apikey, so the role comes from the bearer when one is sent.
    // The "apikey alone" case checks the fallback to the key's own role.
    auto result = auth_.authenticate(anon_, c.authorization, kNow);
    ASSERT_TRUE(result.ok()) << c.name << ": " << result.error().message;
    EXPECT_EQ(result.value().role, c.role) << c.name;
  }
}

TEST_F(AuthenticatorTest, RefusesMissingKeysAndUnfitTokens) {
  auto other_role = sign_hs256({{"role", "postgres"}, {"exp", kNow + 60}}, kSecret);
  struct Case {
    std::string name;
    std::optional<std::string> apikey;
    std::optional<std::string> authorization;
    std::string code;
  };
  // Every refusal is 401. PGRST302 means no apikey; PGRST301 covers bad signatures, bad schemes,
  // malformed tokens and user tokens used as apikeys; PGRST303 covers expiry, audience and roles
  // outside the three.
  const std::vector<Case> cases = {
      {"no apikey", std::nullopt, std::nullopt, "PGRST302"},
      {"apikey is a user token", user_token(kNow + 60), std::nullopt, "PGRST301"},
      {"apikey forged", sign_hs256({{"role", "anon"}}, "wrong-secret-wrong-secret-wrong-secret"),
       std::nullopt, "PGRST301"},
      {"user token without audience", anon_, "Bearer " + user_token(kNow + 60, "somebody"), "PGRST303"},
      {"expired user token", anon_, "Bearer " + user_token(kNow - 1), "PGRST303"},
      {"role outside the three", anon_, "Bearer " + other_role, "PGRST303"},
      {"basic scheme", anon_, "Basic dXNlcjpwYXNz", "PGRST301"},
      {"garbage bearer", anon_, "Bearer abc.def.ghi", "PGRST301"},
  };
  for (const auto& c : cases) {
    auto result = auth_.authenticate(c.apikey, c.authorization, kNow);
    ASSERT_FALSE(result.ok()) << c.name;
    EXPECT_EQ(result.error().status, 401u) << c.name;
    EXPECT_EQ(result.error().code, c.code) << c.name;
  }
}

TEST_F(AuthenticatorTest, ACachedTokenStillExpires) {
  std::string token = "Bearer " + user_token(kNow + 60);
  ASSERT_TRUE(auth_.authenticate(anon_, token, kNow).ok());
  // The first call caches the token. At kNow + 60, now equals exp, so the cached entry is dropped
  // and verifying again reports the expiry.
  auto later = auth_.authenticate(anon_, token, kNow + 60);
  ASSERT_FALSE(later.ok());
  EXPECT_EQ(later.error().code, "PGRST303");
}

}  // namespace
}  // namespace crema::cloud
