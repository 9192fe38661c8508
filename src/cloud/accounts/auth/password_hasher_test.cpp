/*
 * Checks that a hash verifies only its own password and is Argon2id with the configured limits. It
 * also checks that a hash made with weaker limits still verifies but asks for a rehash.
 */
#include "password_hasher.hpp"

#include <gtest/gtest.h>
#include <sodium.h>

namespace crema::cloud {
namespace {

TEST(PasswordHasher, VerifiesOnlyTheSamePassword) {
  auto hash = hash_password("correct horse 8");
  ASSERT_TRUE(hash.ok());
  EXPECT_TRUE(verify_password(hash.value(), "correct horse 8"));
  EXPECT_FALSE(verify_password(hash.value(), "correct horse 9"));
  EXPECT_FALSE(verify_password(hash.value(), ""));
  EXPECT_FALSE(verify_password("not a hash", "correct horse 8"));
}

TEST(PasswordHasher, StoresArgon2idWithTheChosenLimitsAndNoPlainText) {
  auto hash = hash_password("한글 비밀번호 12");
  ASSERT_TRUE(hash.ok());
  // m=19456 is the memory limit in KiB: 19 * 1024 = 19456, with t=2 passes and p=1 lane.
  EXPECT_TRUE(hash.value().starts_with("$argon2id$v=19$m=19456,t=2,p=1$")) << hash.value();
  EXPECT_EQ(hash.value().find("비밀번호"), std::string::npos);
  EXPECT_FALSE(password_needs_rehash(hash.value()));
  // A salt per hash: the same password never hashes to the same text.
  EXPECT_NE(hash.value(), hash_password("한글 비밀번호 12").value());
}

TEST(PasswordHasher, WeakerOldHashesStillVerifyButAskForARehash) {
  char old[crypto_pwhash_STRBYTES];
  // Built with one pass and 8 MiB, both below the current limits; 12 is the byte length of "old
  // password".
  ASSERT_EQ(crypto_pwhash_str(old, "old password", 12, 1, 8 * 1024 * 1024), 0);
  EXPECT_TRUE(verify_password(old, "old password"));
  EXPECT_TRUE(password_needs_rehash(old));
}

}  // namespace
}  // namespace crema::cloud
