/*
 * Round-trip tests for sealed mail. The body opens under the same key, and the token text is not
 * visible in the sealed bytes. Altered bytes, another secret and truncated input are all refused.
 */
#include "mail_seal.hpp"

#include <gtest/gtest.h>

namespace crema::cloud {
namespace {

const std::string kSecret = "0123456789abcdef0123456789abcdef-test-secret";

TEST(MailSeal, OpensWithTheSameKeyAndHidesTheBody) {
  std::string key = mail_key(kSecret);
  ASSERT_EQ(key.size(), 32u);
  std::string body = "링크: https://example.test/verify?token=SECRET-TOKEN-123";
  std::string sealed = seal_mail(key, body);
  EXPECT_EQ(sealed.find("SECRET-TOKEN-123"), std::string::npos);
  EXPECT_EQ(open_mail(key, sealed), body);
  // A fresh nonce each time.
  EXPECT_NE(seal_mail(key, body), sealed);
}

TEST(MailSeal, RefusesTamperingAndOtherKeys) {
  std::string key = mail_key(kSecret);
  std::string sealed = seal_mail(key, "hello");
  std::string flipped = sealed;
  // For a 5-byte body the sealed size is 12 + 5 + 16 = 33; index 16 falls in the ciphertext, so
  // the tag check fails.
  flipped[flipped.size() / 2] ^= 0x01;
  EXPECT_FALSE(open_mail(key, flipped).has_value());
  EXPECT_FALSE(open_mail(mail_key(kSecret + "x"), sealed).has_value());
  // Ten bytes is shorter than nonce plus tag, so the length check refuses it.
  EXPECT_FALSE(open_mail(key, sealed.substr(0, 10)).has_value());
}

}  // namespace
}  // namespace crema::cloud
