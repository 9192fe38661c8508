/*
 * Table test of where plausible_email accepts and rejects, plus trimming. Each failing row prints
 * its address.
 */
#include "email_address.hpp"

#include <gtest/gtest.h>

namespace crema::cloud {
namespace {

TEST(EmailAddress, Plausibility) {
  struct Case {
    std::string address;
    bool ok;
  };
  // The last two rows hit the length caps: a 65-byte local part, and a domain of 250 + 4 = 254
  // bytes, one over 253.
  const Case cases[] = {
      {"roaster@example.com", true},
      {"first.last+tag@mail.example.co.kr", true},
      {"a@b.io", true},
      {"", false},
      {"no-at-sign.example.com", false},
      {"two@@example.com", false},
      {"a@b@example.com", false},
      {"space in@example.com", false},
      {"user@localhost", false},
      {"user@example.c", false},
      {"user@-example.com", false},
      {"user@example..com", false},
      {".user@example.com", false},
      {"us..er@example.com", false},
      {"user@exam_ple.com", false},
      {"user@example.123", false},
      {std::string(65, 'a') + "@example.com", false},
      {"user@" + std::string(250, 'a') + ".com", false},
  };
  for (const auto& c : cases) EXPECT_EQ(plausible_email(c.address), c.ok) << c.address;
}

TEST(EmailAddress, Trimmed) {
  EXPECT_EQ(trimmed("  a@b.io \t\n"), "a@b.io");
  // Input that is all white space trims to an empty string rather than failing.
  EXPECT_EQ(trimmed("   "), "");
}

}  // namespace
}  // namespace crema::cloud
