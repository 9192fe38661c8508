/*
 * GoogleTest cases for the register map. They cover the built-in map, exception codes for bad
 * reads and word orders. They also cover the int16, int32 and BCD encodings, JSON loading with
 * slave overrides, address spaces and °F, and the messages for rejected maps. Expected words are
 * hand-computed from the encoders; the cases below trace several.
 */
#include "register_map.hpp"

#include <gtest/gtest.h>

namespace crema::sim {
namespace {

using Words = std::vector<uint16_t>;

TEST(RegisterMapTest, StandardMapServesBothFunctionCodes) {
  RegisterMap map = RegisterMap::standard();
  Temperatures values{.bt = 200.5, .et = -20};
  for (uint8_t fc : {3, 4}) {
    // Eight registers cover the six mapped words plus two unmapped ones. -20 × 10 = -200 gives
    // 0xFF38, 200.5f is 0x43488000 and -20.0f is 0xC1A00000.
    ReadOutcome read = map.read(1, fc, 0, 8, values);
    ASSERT_EQ(read.exception, 0);
    // BT×10, ET×10 (signed), BT float 200.5, ET float -20, then unmapped registers.
    EXPECT_EQ(read.words, (Words{2005, 0xFF38, 0x4348, 0x8000, 0xC1A0, 0x0000, 0, 0})) << int(fc);
  }
  // Address 1000 lies inside the space but is unmapped, so it reads zeros without an exception.
  EXPECT_EQ(map.read(1, 3, 1000, 2, values).words, (Words{0, 0}));
  EXPECT_TRUE(map.serves(1));
  EXPECT_FALSE(map.serves(2));
  EXPECT_TRUE(RegisterMap::standard(7).serves(7));
  // A standard map built for slave 7 does not also serve the default slave 1.
  EXPECT_FALSE(RegisterMap::standard(7).serves(1));
}

TEST(RegisterMapTest, ReadsHalfAFloat) {
  RegisterMap map = RegisterMap::standard();
  // Register 3 is the low word of the BT float at 2–3.
  EXPECT_EQ(map.read(1, 3, 3, 1, {.bt = 200.5}).words, (Words{0x8000}));
}

TEST(RegisterMapTest, RefusesBadReadsWithExceptionCodes) {
  struct Case {
    uint8_t fc;
    uint16_t address;
    uint16_t count;
    uint8_t exception;
  };
  // 65535 + 2 and 65412 + 125 both reach 65537, past the 65536-register space. 65535 with count 1
  // ends exactly at 65536 and passes, and 126 exceeds max_read_count.
  const Case cases[] = {
      {6, 0, 1, kIllegalFunction},
      {3, 0, 0, kIllegalDataValue},
      {4, 0, 126, kIllegalDataValue},
      {3, 65535, 2, kIllegalDataAddress},
      {3, 65412, 125, kIllegalDataAddress},
      {3, 65535, 1, 0},
      {4, 0, 125, 0},
  };
  RegisterMap map = RegisterMap::standard();
  for (const Case& c : cases) {
    ReadOutcome read = map.read(1, c.fc, c.address, c.count, {});
    EXPECT_EQ(read.exception, c.exception) << int(c.fc) << " @" << c.address << " x" << c.count;
    // An exception read carries no words.
    EXPECT_EQ(read.words.size(), c.exception == 0 ? c.count : 0u);
  }
}

TEST(RegisterMapTest, FloatWordOrders) {
  // 200.0f is 43 48 00 00.
  EXPECT_EQ(float_words(200.0f, WordOrder::abcd), (Words{0x4348, 0x0000}));
  EXPECT_EQ(float_words(200.0f, WordOrder::cdab), (Words{0x0000, 0x4348}));
  EXPECT_EQ(float_words(200.0f, WordOrder::badc), (Words{0x4843, 0x0000}));
  EXPECT_EQ(float_words(200.0f, WordOrder::dcba), (Words{0x0000, 0x4843}));
  // 1.5f is 0x3FC00000; in DCBA the swapped low word comes first, then the swapped high word
  // 0xC03F.
  EXPECT_EQ(float_words(1.5f, WordOrder::dcba), (Words{0x0000, 0xC03F}));
}

TEST(RegisterMapTest, IntWordsRoundAndClampToSixteenBits) {
  // 1.26 × 10 = 12.6 rounds to 13, and 200 × 0.1 = 20.
  EXPECT_EQ(int_word(1.26, 10), 13);
  EXPECT_EQ(int_word(-20, 10), 0xFF38);
  EXPECT_EQ(int_word(4000, 10), 0x7FFF);
  EXPECT_EQ(int_word(-4000, 10), 0x8000);
  EXPECT_EQ(int_word(200, 0.1), 20);
}

TEST(RegisterMapFileTest, LoadsEntriesWithTheirOwnSlavesOrdersAndConstants) {
  auto map = RegisterMap::from_json(R"({
    "slave": 1,
    "registers": [
      {"fc": 3, "address": 0, "source": "bt", "type": "int", "scale": 10},
      {"fc": 3, "address": 2, "source": "et", "type": "float", "wordOrder": "CDAB"},
      {"fc": 4, "address": 1000, "slave": 2, "source": "et", "type": "int", "scale": 10},
      {"fc": 4, "address": 7, "source": "const", "value": 42}
    ]})");
  ASSERT_TRUE(map) << map.error().message;
  Temperatures values{.bt = 150, .et = 200};
  // Register 1 is unmapped and reads 0. 200.0f in CDAB puts the low word 0x0000 before 0x4348.
  EXPECT_EQ(map.value().read(1, 3, 0, 4, values).words, (Words{1500, 0, 0x0000, 0x4348}));
  EXPECT_EQ(map.value().read(2, 4, 1000, 1, values).words, (Words{2000}));
  // Cells are keyed by slave, so slave 1 does not see slave 2's register.
  EXPECT_EQ(map.value().read(1, 4, 1000, 1, values).words, (Words{0}));  // slave 2's register, not slave 1's
  EXPECT_EQ(map.value().read(1, 4, 7, 1, values).words, (Words{42}));
  EXPECT_EQ(map.value().read(1, 4, 0, 1, values).words, (Words{0}));  // fc 3 only
  EXPECT_TRUE(map.value().serves(1));
  // Slave 2 is served only because one entry names it.
  EXPECT_TRUE(map.value().serves(2));
  EXPECT_FALSE(map.value().serves(3));
}

TEST(RegisterMapFileTest, SlaveOverrideAndAddressSpace) {
  // The override 5 replaces slave 1 entirely. With addressSpace 10, address 9 with count 1 fits,
  // but count 2 reaches 11 and is refused.
  auto map = RegisterMap::from_json(
      R"({"slave": 1, "addressSpace": 10, "registers": [{"fc": 3, "address": 9, "source": "bt", "scale": 10}]})",
      5);
  ASSERT_TRUE(map) << map.error().message;
  EXPECT_FALSE(map.value().serves(1));
  EXPECT_EQ(map.value().read(5, 3, 9, 1, {.bt = 3}).words, (Words{30}));
  EXPECT_EQ(map.value().read(5, 3, 9, 2, {}).exception, kIllegalDataAddress);
}

TEST(RegisterMapFileTest, RejectsMalformedMapsWithAReason) {
  struct Case {
    const char* json;
    const char* reason;
  };
  // Each reason need only appear somewhere in the error message.
  const Case cases[] = {
      {"{", "not valid JSON"},
      {"[]", "must be a JSON object"},
      {R"({"slave": 1})", "\"registers\" must be a list"},
      {R"({"slaves": 1, "registers": []})", "unknown key \"slaves\""},
      {R"({"slave": 0, "registers": []})", "\"slave\" must be an integer from 1 to 255"},
      {R"({"registers": [{"fc": 6, "address": 0, "source": "bt"}]})", "registers[0]: \"fc\""},
      {R"({"registers": [{"fc": 3, "source": "bt"}]})", "\"address\" is missing"},
      {R"({"registers": [{"fc": 3, "address": 0, "source": "gas"}]})", "\"source\" must be"},
      {R"({"registers": [{"fc": 3, "address": 0, "source": "bt", "type": "long"}]})", "\"type\""},
      {R"({"registers": [{"fc": 3, "address": 0, "source": "bt", "wordOrder": "ABCD"}]})",
       "float and int32 registers only"},
      {R"({"registers": [{"fc": 3, "address": 0, "source": "bt", "type": "float", "wordOrder": "ACBD"}]})",
       "\"wordOrder\""},
      {R"({"registers": [{"fc": 3, "address": 0, "source": "const"}]})", "\"value\""},
      {R"({"registers": [{"fc": 3, "address": 0, "source": "bt", "value": 3}]})", "\"value\""},
      {R"({"registers": [{"fc": 3, "address": 0, "source": "bt", "scale": 0}]})", "\"scale\" must not be 0"},
      {R"({"registers": [{"fc": 3, "address": 0, "source": "bt", "scale": "10"}]})",
       "\"scale\" must be a number"},
      {R"({"registers": [{"fc": 3, "address": 65535, "source": "bt", "type": "float"}]})", "outside"},
      {R"({"registers": [{"fc": 3, "address": 0, "source": "bt", "type": "float"},
                         {"fc": 3, "address": 1, "source": "et"}]})",
       "register 1 of function 3, slave 1 is mapped twice"},
  };
  for (const Case& c : cases) {
    auto map = RegisterMap::from_json(c.json);
    ASSERT_FALSE(map) << c.json;
    EXPECT_NE(map.error().message.find(c.reason), std::string::npos)
        << c.json << " -> " << map.error().message;
  }
}

TEST(RegisterMapFileTest, MissingFileIsAnError) {
  // The error message must name the path that failed.
  auto map = RegisterMap::load("/nonexistent/roaster-map.json");
  ASSERT_FALSE(map);
  EXPECT_NE(map.error().message.find("/nonexistent/roaster-map.json"), std::string::npos);
}

TEST(RegisterMapTest, Int32AndBcdEncodings) {
  // 200.5 × 10 = 2005 = 0x07D5. -2 is 0xFFFFFFFE. 70000 is 0x00011170, which CDAB puts as 0x1170
  // then 0x0001.
  EXPECT_EQ(int32_words(200.5, 10, WordOrder::abcd), (Words{0x0000, 0x07D5}));
  EXPECT_EQ(int32_words(-2, 1, WordOrder::abcd), (Words{0xFFFF, 0xFFFE}));
  EXPECT_EQ(int32_words(70000, 1, WordOrder::cdab), (Words{0x1170, 0x0001}));
  // 1874 becomes 0x1874, -5 clamps to 0 and 12345 clamps to 9999.
  EXPECT_EQ(bcd_word(187.4, 10), 0x1874);
  EXPECT_EQ(bcd_word(-5, 1), 0x0000);
  EXPECT_EQ(bcd_word(12345, 1), 0x9999);
}

TEST(RegisterMapTest, FahrenheitMapsConvertBtAndEtButNotConstants) {
  auto map = RegisterMap::from_json(R"({"temperatureUnit": "F", "registers": [
      {"fc": 3, "address": 0, "source": "bt", "scale": 10},
      {"fc": 3, "address": 1, "source": "et", "type": "bcd"},
      {"fc": 3, "address": 2, "source": "const", "value": 50},
      {"fc": 3, "address": 3, "source": "bt", "type": "int32"}]})");
  ASSERT_TRUE(map) << map.error().message;
  // 200 °C = 392 °F, 100 °C = 212 °F.
  EXPECT_EQ(map.value().read(1, 3, 0, 5, {.bt = 200, .et = 100}).words, (Words{3920, 0x0212, 50, 0, 392}));
  // A "K" unit is rejected, and so is a wordOrder on a bcd register.
  EXPECT_FALSE(RegisterMap::from_json(R"({"temperatureUnit": "K", "registers": []})"));
  EXPECT_FALSE(RegisterMap::from_json(R"({"registers": [{"fc": 3, "address": 0, "source": "bt", "type": "bcd",
      "wordOrder": "CDAB"}]})"));
}

}  // namespace
}  // namespace crema::sim
