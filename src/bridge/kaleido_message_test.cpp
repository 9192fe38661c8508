/*
 * Tests the Kaleido text format: how requests are spelled, how replies are parsed into status and
 * pairs, and which malformed replies yield nothing.
 */
#include "kaleido_message.hpp"

#include <gtest/gtest.h>

namespace crema::bridge::kaleido {
namespace {

TEST(KaleidoMessage, Requests) {
  EXPECT_EQ(request("PI"), "{[PI]}\n");
  EXPECT_EQ(request("HP", "65"), "{[HP 65]}\n");
  EXPECT_EQ(request("RD", "A0"), "{[RD A0]}\n");
}

TEST(KaleidoMessage, Replies) {
  auto reading = parse_reply("{0,BT:185.3,ET:201.0,AT:26.0,TS:200,HP:60,FC:40,RC:70,AH:0}");
  ASSERT_TRUE(reading);
  EXPECT_EQ(reading->sid, 0);
  EXPECT_EQ(reading->pairs.size(), 8u);
  EXPECT_DOUBLE_EQ(*reading->number("BT"), 185.3);
  EXPECT_DOUBLE_EQ(*reading->number("RC"), 70);
  // A tag that is not in the reply has no number.
  EXPECT_FALSE(reading->number("HS"));

  struct Case {
    const char* text;
    int sid;
    size_t pairs;
  };
  const Case fine[] = {
      {"{0}", 0, 0},           {"{0.0}", 0, 0},  // a status written as a decimal is rounded
      {"{4,EV:4}", 4, 1},      {"{0,SN:SIM0001}", 0, 1},
      {"{0,TU:C}\n", 0, 1},  // a trailing newline does not hide the reply
      {" {2.6,HP:70} ", 3, 1},
  };
  for (const Case& c : fine) {
    auto reply = parse_reply(c.text);
    ASSERT_TRUE(reply) << c.text;
    EXPECT_EQ(reply->sid, c.sid) << c.text;
    EXPECT_EQ(reply->pairs.size(), c.pairs) << c.text;
  }
  EXPECT_EQ(*parse_reply("{0,SN:SIM0001}")->text("SN"), "SIM0001");
  // The reply still parses, but a non-finite value reads as no number.
  EXPECT_FALSE(parse_reply("{0,BT:nan}")->number("BT"));

  // Each fails a different rule: no braces, an empty or non-numeric status, a pair without a
  // colon, a missing closing brace, or the wrong brackets.
  for (const char* text : {"", "0,BT:1", "{}", "{x}", "{0,BT}", "{0,BT:1", "[0]"}) {
    EXPECT_FALSE(parse_reply(text)) << text;
  }
}

}  // namespace
}  // namespace crema::bridge::kaleido
