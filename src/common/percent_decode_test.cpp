/*
 * Table test of percent_decode under the strict defaults and under the query settings, where '+'
 * is a space and malformed escapes are kept.
 */
#include "percent_decode.hpp"

#include <gtest/gtest.h>

namespace crema {
namespace {

TEST(PercentDecode, DecodesRefusesOrKeepsAsAsked) {
  struct Case {
    std::string text;
    PercentDecoding how;
    std::optional<std::string> decoded;
  };
  const PercentDecoding strict{};
  const PercentDecoding query{.plus_is_space = true, .keep_malformed = true};
  // Escapes decode byte by byte, so a multi-byte UTF-8 sequence and an embedded NUL come through
  // whole, and hex digits match in either case. Each malformed form is refused when strict and
  // kept as written otherwise.
  const std::vector<Case> cases = {
      {"Crema%20Log.dmg", strict, "Crema Log.dmg"},
      {"%EC%BB%A4%ED%94%BC", strict, "커피"},
      {"%2e%2E", strict, ".."},
      {"a+b", strict, "a+b"},
      {"a+b", query, "a b"},
      {"%zz", strict, std::nullopt},
      {"%zz", query, "%zz"},
      {"100%", strict, std::nullopt},
      {"100%", query, "100%"},
      {"%4", strict, std::nullopt},
      {"%4", query, "%4"},
      {"%41", strict, "A"},
      {"%00", strict, std::string(1, '\0')},
      {"", strict, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(percent_decode(c.text, c.how), c.decoded) << c.text;
}

}  // namespace
}  // namespace crema
