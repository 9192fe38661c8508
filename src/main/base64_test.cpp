/*
 * Checks that encode and decode round-trip the standard vectors and a few binary bytes, and that
 * decode refuses wrong lengths, misplaced padding, foreign characters and newlines.
 */
#include "base64.hpp"

#include <gtest/gtest.h>

namespace crema::host {
namespace {

TEST(Base64, RoundTripsTheRfcVectorsAndBinary) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
      {std::string("\0\xff\xfe", 3), "AP/+"},
  };
  for (const auto& [bytes, text] : cases) {
    EXPECT_EQ(base64_encode(bytes), text);
    EXPECT_EQ(base64_decode(text), bytes) << text;
  }
}

TEST(Base64, RefusesWhatIsNotBase64) {
  // "Zg" and "Zg=" fail the length check. The others each have an '=' or a character outside the
  // alphabet in a position where a sextet is read.
  for (const char* text : {"Zg", "Zg=", "Z===", "Zm9v!A==", "Zm9v\nYmFy", "=Zg=", "Zg==Zg=="}) {
    EXPECT_FALSE(base64_decode(text).has_value()) << text;
  }
}

}  // namespace
}  // namespace crema::host
