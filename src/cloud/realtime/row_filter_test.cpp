#include "row_filter.hpp"

#include <gtest/gtest.h>

namespace crema::cloud {
namespace {

using nlohmann::json;

const json kRow = json::parse(R"({"id":7,"user_id":"00000000-0000-4000-8000-00000000000a","type":"follow",
    "is_read":false,"score":12.5,"title":null})");

TEST(RowFilter, MatchesRowsByOperator) {
  struct Case {
    const char* filter;
    bool matches;
  };
  const Case cases[] = {
      {"user_id=eq.00000000-0000-4000-8000-00000000000a", true},
      {"user_id=eq.00000000-0000-4000-8000-00000000000b", false},
      {"user_id=neq.00000000-0000-4000-8000-00000000000b", true},
      {"id=eq.7", true},
      {"id=eq.7.0", true},  // numbers compare as numbers
      {"id=gt.6", true},
      {"id=gt.7", false},
      {"id=gte.7", true},
      {"id=lt.10", true},  // not as text, where "10" < "7"
      {"id=lte.6", false},
      {"score=lt.12.6", true},
      {"is_read=eq.false", true},
      {"type=in.(like,follow)", true},
      {"type=in.(like,comment)", false},
      {"type=in.(\"a,b\",follow)", true},
      {"title=eq.null", false},  // a null cell never equals
      {"missing=eq.1", false},   // nor does a column the row lacks
  };
  for (const auto& c : cases) {
    auto filter = parse_row_filter(c.filter);
    ASSERT_TRUE(filter) << c.filter << ": " << filter.error().message;
    ASSERT_TRUE(filter.value()) << c.filter;
    EXPECT_EQ(row_matches(*filter.value(), kRow), c.matches) << c.filter;
  }
}

TEST(RowFilter, EmptyTextIsNoFilter) {
  auto filter = parse_row_filter("");
  ASSERT_TRUE(filter);
  EXPECT_FALSE(filter.value());
}

TEST(RowFilter, RefusesWhatItCannotEvaluate) {
  const char* cases[] = {
      "user_id",              // no operator
      "user_id=eq",           // no value
      "user_id=like.a*",      // unsupported operator
      "User_Id=eq.1",         // not a lower-case identifier
      "a;drop table x=eq.1",  // not an identifier at all
      "type=in.a,b",          // in without parentheses
      "type=in.(\"a,b)",      // unterminated quote
  };
  for (const char* text : cases) EXPECT_FALSE(parse_row_filter(text)) << text;
}

TEST(RowFilter, ValueMayContainDotsAndEquals) {
  auto filter = parse_row_filter("title=eq.a.b=c");
  ASSERT_TRUE(filter && filter.value());
  EXPECT_EQ(filter.value()->values.front(), "a.b=c");
  EXPECT_TRUE(row_matches(*filter.value(), json{{"title", "a.b=c"}}));
}

}  // namespace
}  // namespace crema::cloud
