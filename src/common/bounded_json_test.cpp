/*
 * Tests the depth limit at its boundary for arrays and objects, on very deep and unfinished input
 * and on plain syntax errors, and checks that parse and check agree. Also checks that a too-deep
 * parse keeps what it read first and that dumping replaces invalid UTF-8.
 */
#include "bounded_json.hpp"

#include <gtest/gtest.h>

namespace crema {
namespace {

// nested(3) gives "[[[]]]", which is three levels deep.
std::string nested(size_t depth, char open = '[', char close = ']') {
  return std::string(depth, open) + std::string(depth, close);
}

// nested_objects(2) gives {"a":{"a":1}}, which is two levels deep.
std::string nested_objects(size_t depth) {
  std::string text;
  for (size_t i = 0; i < depth; ++i) text += R"({"a":)";
  text += "1";
  text += std::string(depth, '}');
  return text;
}

TEST(BoundedJson, StopsAtTheNestingLimit) {
  struct Case {
    std::string text;
    JsonStatus expected;
  };
  // The 200000-level cases show the stop comes as the 65th level opens, before the missing closers
  // could make the truncated text invalid.
  const Case cases[] = {
      {nested(64), JsonStatus::ok},
      {nested(65), JsonStatus::too_deep},
      {nested_objects(64), JsonStatus::ok},
      {nested_objects(65), JsonStatus::too_deep},
      {R"({"path":)" + nested(200000) + "}", JsonStatus::too_deep},
      {nested(200000).substr(0, 150000), JsonStatus::too_deep},  // deep and unfinished
      {"[1,2", JsonStatus::invalid},
      {"", JsonStatus::invalid},
      {R"({"a":[1,{"b":null}],"c":"\u00e9"})", JsonStatus::ok},
  };
  for (const auto& c : cases) {
    auto parsed = parse_bounded_json(c.text);
    EXPECT_EQ(parsed.status, c.expected) << c.text.substr(0, 40);
    EXPECT_EQ(check_bounded_json(c.text), c.expected) << c.text.substr(0, 40);
    // Only invalid results are discarded; too-deep ones keep partial data.
    if (c.expected == JsonStatus::invalid) EXPECT_TRUE(parsed.value.is_discarded());
  }
}

TEST(BoundedJson, KeepsWhatItParsed) {
  auto parsed = parse_bounded_json(R"({"a":[1,{"b":null}],"c":"x"})");
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed.value["a"][1]["b"], nullptr);
  EXPECT_EQ(parsed.value["c"], "x");
}

TEST(BoundedJson, KeepsWhatCameBeforeTheLimit) {
  // The four strings at the front are read before the deep tail trips the limit, so the refusal
  // can still show them.
  auto parsed = parse_bounded_json(R"(["1","2","realtime:x","broadcast",)" + nested(100) + "]");
  ASSERT_EQ(parsed.status, JsonStatus::too_deep);
  ASSERT_TRUE(parsed.value.is_array());
  EXPECT_EQ(parsed.value[2], "realtime:x");
}

TEST(BoundedJson, WritesInvalidUtf8WithoutThrowing) {
  nlohmann::json value = {{"vsn", std::string("\xff", 1)}};
  // \xEF\xBF\xBD is U+FFFD encoded as UTF-8.
  EXPECT_EQ(dump_json(value), "{\"vsn\":\"\xEF\xBF\xBD\"}");
}

}  // namespace
}  // namespace crema
