/*
 * Drives KaleidoRoaster through a scripted session, a switch to Fahrenheit and back, and malformed
 * texts, comparing every reply text exactly.
 */
#include "kaleido_roaster.hpp"

#include <gtest/gtest.h>

namespace crema::sim {
namespace {

// BT 185.3 and ET 201.0 in Celsius; each RD reply below shows them to one decimal.
const Temperatures kAt{185.3, 201.0};

TEST(KaleidoRoaster, AnswersASessionAsTheRoasterDoes) {
  KaleidoRoaster roaster;
  struct Case {
    const char* request;
    const char* reply;
  };
  // The cases share one roaster, so their order matters: HP 65 then UP gives 70, RC DW takes 70 to
  // 60, and the A1 reading shows every earlier write.
  const Case session[] = {
      {"{[PI]}\n", "{0}"},
      {"{[TU C]}\n", "{0,TU:C}"},
      {"{[SC AR]}\n", "{0,SN:SIM0001}"},
      {"{[RD A0]}\n", "{0,BT:185.3,ET:201.0,AT:26.0,TS:200,HP:60,FC:40,RC:70,AH:0}"},
      {"{[HP 65]}\n", "{0,HP:65}"},
      {"{[HP UP]}\n", "{0,HP:70}"},
      {"{[RC DW]}\n", "{0,RC:60}"},
      {"{[FC 140]}\n", "{0,FC:100}"},  // a percentage stays within 0–100
      {"{[AH 1]}", "{0,AH:1}"},
      {"{[TS 205]}", "{0,TS:205}"},
      {"{[EV 4]}", "{4,EV:4}"},
      {"{[RD A1]}", "{0,BT:185.3,ET:201.0,AT:26.0,TS:205,HP:70,FC:100,RC:60,AH:1,HS:0}"},
      {"{[XY 3]}", "{0,XY:3}"},  // unknown tags are echoed
      {"{[CL AR]}", "{0,SN:SIM0001}"},
  };
  for (const Case& c : session) EXPECT_EQ(roaster.answer(c.request, kAt, false), c.reply) << c.request;
  // written_ is a sorted map, so the list comes in tag order rather than request order; EV, TU and
  // the echoed XY leave no entry.
  EXPECT_EQ(roaster.writes(), (std::vector<std::string>{"AH 1", "FC 100", "HP 70", "RC 60", "TS 205"}));
  roaster.clear_writes();
  EXPECT_TRUE(roaster.writes().empty());
  EXPECT_EQ(roaster.answer("{[RD A0]}", kAt, false),
            "{0,BT:185.3,ET:201.0,AT:26.0,TS:200,HP:60,FC:40,RC:70,AH:0}");
}

TEST(KaleidoRoaster, FahrenheitOnceTheClientAsksForIt) {
  KaleidoRoaster roaster;
  EXPECT_EQ(roaster.answer("{[TU F]}", kAt, false), "{0,TU:F}");
  // 200 °C × 9 / 5 + 32 = 392.0, and 100 °C gives 212.0.
  EXPECT_EQ(roaster.answer("{[RD A0]}", {200, 100}, false),
            "{0,BT:392.0,ET:212.0,AT:78.8,TS:200,HP:60,FC:40,RC:70,AH:0}");
  EXPECT_EQ(roaster.answer("{[TU C]}", kAt, false), "{0,TU:C}");
  EXPECT_EQ(roaster.answer("{[RD A0]}", {200, 100}, true),
            "{0,BT:nan,ET:nan,AT:26.0,TS:200,HP:60,FC:40,RC:70,AH:0}");
}

TEST(KaleidoRoaster, TextsThatAreNoRequestGetNoAnswer) {
  KaleidoRoaster roaster;
  // "{[]}" passes the bracket check but has an empty tag; "{[PI]" lacks the closing pair.
  for (const char* text : {"", "PI", "{PI}", "[PI]", "{[]}", "{[PI]", "hello"}) {
    EXPECT_FALSE(roaster.answer(text, kAt, false)) << text;
  }
}

}  // namespace
}  // namespace crema::sim
