/*
 * Tests the token helpers: the digest against a known vector and as bytea text, random tokens
 * decoding to 32 bytes, UUIDs matching the version-4 shape, and the shape checker. Each generator
 * test draws 200 values and requires all of them distinct.
 */
#include "secret_tokens.hpp"

#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "base64url.hpp"

namespace crema::cloud {
namespace {

TEST(SecretTokens, DigestIsSha256AsByteaText) {
  // FIPS 180-2 test vector for "abc".
  EXPECT_EQ(to_hex(sha256("abc")), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // The bytea form is the same hex behind a backslash-x prefix.
  EXPECT_EQ(digest_param("abc"), "\\xba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(SecretTokens, RandomTokensCarry32BytesAndDoNotRepeat) {
  std::set<std::string> seen;
  for (int i = 0; i < 200; ++i) {
    std::string token = random_token();
    auto bytes = base64url_decode(token);
    ASSERT_TRUE(bytes.has_value()) << token;
    EXPECT_EQ(bytes->size(), 32u);
    EXPECT_TRUE(seen.insert(token).second) << "repeated token";
  }
}

TEST(SecretTokens, InvitationTokensAreVersion4Uuids) {
  // The 4 after the second dash is the version nibble; the [89ab] after the third is the variant.
  const std::regex v4("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
  std::set<std::string> seen;
  for (int i = 0; i < 200; ++i) {
    std::string uuid = random_uuid();
    EXPECT_TRUE(std::regex_match(uuid, v4)) << uuid;
    EXPECT_TRUE(looks_like_uuid(uuid));
    EXPECT_TRUE(seen.insert(uuid).second);
  }
}

TEST(SecretTokens, UuidShapeCheck) {
  struct Case {
    const char* text;
    bool uuid;
  };
  // Rows that fail: a plain word, no dashes, one digit short, a non-hex 'g', an underscore in
  // place of a dash, and empty. Upper case passes.
  const Case cases[] = {
      {"0f8fad5b-d9cb-469f-a165-70867728950e", true},
      {"0F8FAD5B-D9CB-469F-A165-70867728950E", true},
      {"placeholder", false},
      {"0f8fad5bd9cb469fa16570867728950e", false},
      {"0f8fad5b-d9cb-469f-a165-70867728950", false},
      {"0f8fad5b-d9cb-469f-a165-70867728950g", false},
      {"0f8fad5b_d9cb-469f-a165-70867728950e", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(looks_like_uuid(c.text), c.uuid) << c.text;
}

}  // namespace
}  // namespace crema::cloud
