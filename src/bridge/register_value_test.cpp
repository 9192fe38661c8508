/*
 * Checks register_value against fixed word patterns: each case decodes to its value and encodes
 * back to the same words, so both directions and all four word orders are tested on one table.
 * Further tests cover words that give no number, rounding and clamping on write, and which type
 * and order names are accepted.
 */
#include "register_value.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace crema::bridge {
namespace {

// One round-trip case: words in wire order for the given type and order, and the value they hold.
struct Case {
  const char* what;
  ValueType type;
  WordOrder order;
  std::vector<uint16_t> words;  // as they come off the wire
  double value;
};

// 201.5 as float32 is 0x43 0x49 0x80 0x00; 100000 as int32 is 0x00 0x01 0x86 0xA0.
const Case kCases[] = {
    {"int16 positive", ValueType::Int16, WordOrder::ABCD, {0x07DF}, 2015},
    {"int16 negative", ValueType::Int16, WordOrder::ABCD, {0xFFFB}, -5},
    {"uint16 above the signed range", ValueType::UInt16, WordOrder::ABCD, {0xFFFB}, 65531},
    {"bcd", ValueType::Bcd16, WordOrder::ABCD, {0x2015}, 2015},
    {"float32 ABCD", ValueType::Float32, WordOrder::ABCD, {0x4349, 0x8000}, 201.5},
    {"float32 CDAB", ValueType::Float32, WordOrder::CDAB, {0x8000, 0x4349}, 201.5},
    {"float32 BADC", ValueType::Float32, WordOrder::BADC, {0x4943, 0x0080}, 201.5},
    {"float32 DCBA", ValueType::Float32, WordOrder::DCBA, {0x0080, 0x4943}, 201.5},
    {"int32 ABCD", ValueType::Int32, WordOrder::ABCD, {0x0001, 0x86A0}, 100000},
    {"int32 CDAB", ValueType::Int32, WordOrder::CDAB, {0x86A0, 0x0001}, 100000},
    {"int32 negative", ValueType::Int32, WordOrder::ABCD, {0xFFFF, 0xFFFE}, -2},
    {"uint32", ValueType::UInt32, WordOrder::ABCD, {0xFFFF, 0xFFFE}, 4294967294.0},
};

TEST(RegisterValue, DecodesAndEncodesEveryTypeAndOrder) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    // The word count of each case must match its type, so a case with the wrong number of words
    // fails here first.
    EXPECT_EQ(word_count(c.type), c.words.size());
    const std::optional<double> decoded = decode_words(c.type, c.order, c.words);
    ASSERT_TRUE(decoded);
    EXPECT_DOUBLE_EQ(*decoded, c.value);
    // Exact word equality means encoding puts every byte back where decoding found it.
    EXPECT_EQ(encode_words(c.type, c.order, c.value), c.words);
  }
}

TEST(RegisterValue, WordsThatHoldNoNumberGiveNothing) {
  // Both Float32 cases can fail only through the finite check, the BCD word through its nibble
  // above 9, and the Int32 span through holding one word of two.
  EXPECT_FALSE(decode_words(ValueType::Float32, WordOrder::ABCD, std::vector<uint16_t>{0x7FC0, 0x0000}));
  EXPECT_FALSE(decode_words(ValueType::Float32, WordOrder::ABCD, std::vector<uint16_t>{0x7F80, 0x0000}));
  EXPECT_FALSE(decode_words(ValueType::Bcd16, WordOrder::ABCD, std::vector<uint16_t>{0x20A5}));
  EXPECT_FALSE(decode_words(ValueType::Int32, WordOrder::ABCD, std::vector<uint16_t>{0x0001}));
}

TEST(RegisterValue, WritesAreRoundedAndClampedIntoTheType) {
  // 41.6 rounds to 42, 40000 clamps to the Int16 maximum and -3 to the UInt16 minimum.
  EXPECT_EQ(encode_words(ValueType::Int16, WordOrder::ABCD, 41.6), std::vector<uint16_t>{42});
  EXPECT_EQ(encode_words(ValueType::Int16, WordOrder::ABCD, 40000), std::vector<uint16_t>{0x7FFF});
  EXPECT_EQ(encode_words(ValueType::UInt16, WordOrder::ABCD, -3), std::vector<uint16_t>{0});
  EXPECT_EQ(encode_words(ValueType::Bcd16, WordOrder::ABCD, 12345), std::vector<uint16_t>{0x9999});
  EXPECT_EQ(encode_words(ValueType::Bcd16, WordOrder::ABCD, 70.4), std::vector<uint16_t>{0x0070});
  // NaN encodes as 0.
  EXPECT_EQ(encode_words(ValueType::Int32, WordOrder::ABCD, NAN), (std::vector<uint16_t>{0, 0}));
}

TEST(RegisterValue, Names) {
  const std::pair<const char*, ValueType> types[] = {
      {"int", ValueType::Int16},       {"int16", ValueType::Int16},   {"uint16", ValueType::UInt16},
      {"int32", ValueType::Int32},     {"uint32", ValueType::UInt32}, {"float", ValueType::Float32},
      {"float32", ValueType::Float32}, {"real", ValueType::Float32},  {"bcd", ValueType::Bcd16}};
  for (const auto& [name, type] : types) EXPECT_EQ(value_type_named(name), type) << name;
  EXPECT_FALSE(value_type_named("double"));
  // Names are case sensitive, so "Float" and "cdab" are refused.
  EXPECT_FALSE(value_type_named("Float"));
  EXPECT_EQ(word_order_named("CDAB"), WordOrder::CDAB);
  EXPECT_FALSE(word_order_named("cdab"));
}

}  // namespace
}  // namespace crema::bridge
