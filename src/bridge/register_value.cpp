/*
 * Converts between register words and numbers. decode_words assembles one or two 16-bit words into
 * the type's value, reordering the four bytes of two-word types through kWireIndex, and
 * encode_words does the reverse after rounding and clamping the raw value into the type's range.
 * The name lookups turn a plan's case-sensitive type and order strings into the enums.
 */
#include "register_value.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>

namespace crema::bridge {
namespace {

// For each order, which wire byte holds A, B, C and D.
constexpr std::array<std::array<int, 4>, 4> kWireIndex = {{
    {0, 1, 2, 3},  // ABCD
    {2, 3, 0, 1},  // CDAB
    {1, 0, 3, 2},  // BADC
    {3, 2, 1, 0},  // DCBA
}};

// Splits the words into wire bytes, then takes A to D from the indexed positions: for CDAB, words
// {0x8000, 0x4349} give wire bytes 80 00 43 49, and indices 2,3,0,1 assemble 0x43498000.
uint32_t bits_from_words(WordOrder order, std::span<const uint16_t> words) {
  const std::array<uint8_t, 4> wire = {static_cast<uint8_t>(words[0] >> 8), static_cast<uint8_t>(words[0]),
                                       static_cast<uint8_t>(words[1] >> 8), static_cast<uint8_t>(words[1])};
  const auto& index = kWireIndex[static_cast<size_t>(order)];
  uint32_t bits = 0;
  for (int i = 0; i < 4; ++i) bits = (bits << 8) | wire[index[i]];
  return bits;
}

// Inverse of bits_from_words: byte i of bits, A first, is stored at wire position index[i], so
// CDAB 0x43498000 yields {0x8000, 0x4349} again.
std::vector<uint16_t> words_from_bits(WordOrder order, uint32_t bits) {
  std::array<uint8_t, 4> wire{};
  const auto& index = kWireIndex[static_cast<size_t>(order)];
  for (int i = 0; i < 4; ++i) wire[index[i]] = static_cast<uint8_t>(bits >> (24 - 8 * i));
  return {static_cast<uint16_t>((wire[0] << 8) | wire[1]), static_cast<uint16_t>((wire[2] << 8) | wire[3])};
}

std::optional<double> from_bcd(uint16_t word) {
  double value = 0;
  // Nibbles are read from the top, so 0x2015 gives 2015; any nibble above 9 makes the whole word
  // no number.
  for (int shift = 12; shift >= 0; shift -= 4) {
    const int digit = (word >> shift) & 0xF;
    if (digit > 9) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

// Rounded and clamped into [lo, hi]; NaN counts as 0.
int64_t clamped(double raw, int64_t lo, int64_t hi) {
  if (std::isnan(raw)) return 0;
  // The ±1e18 pre-clamp keeps llround within int64_t range before the final clamp to [lo, hi].
  return std::clamp<int64_t>(std::llround(std::clamp(raw, -1e18, 1e18)), lo, hi);
}

uint16_t to_bcd(double raw) {
  // Values above 9999 saturate to 9999 and negatives to 0; 70.4 rounds to 70 and becomes 0x0070.
  int64_t value = clamped(raw, 0, 9999);
  uint16_t word = 0;
  for (int shift = 0; shift < 16; shift += 4, value /= 10)
    word |= static_cast<uint16_t>((value % 10) << shift);
  return word;
}

}  // namespace

std::optional<ValueType> value_type_named(std::string_view name) {
  if (name == "int" || name == "int16") return ValueType::Int16;
  if (name == "uint16") return ValueType::UInt16;
  if (name == "int32") return ValueType::Int32;
  if (name == "uint32") return ValueType::UInt32;
  if (name == "float" || name == "float32" || name == "real") return ValueType::Float32;
  if (name == "bcd") return ValueType::Bcd16;
  return std::nullopt;
}

std::optional<WordOrder> word_order_named(std::string_view name) {
  if (name == "ABCD") return WordOrder::ABCD;
  if (name == "CDAB") return WordOrder::CDAB;
  if (name == "BADC") return WordOrder::BADC;
  if (name == "DCBA") return WordOrder::DCBA;
  return std::nullopt;
}

size_t word_count(ValueType type) {
  return type == ValueType::Int32 || type == ValueType::UInt32 || type == ValueType::Float32 ? 2 : 1;
}

std::optional<double> decode_words(ValueType type, WordOrder order, std::span<const uint16_t> words) {
  // A short span gives nothing instead of reading past its end.
  if (words.size() < word_count(type)) return std::nullopt;
  switch (type) {
    case ValueType::Int16:
      return static_cast<int16_t>(words[0]);
    case ValueType::UInt16:
      return words[0];
    case ValueType::Bcd16:
      return from_bcd(words[0]);
    case ValueType::Int32:
      return static_cast<int32_t>(bits_from_words(order, words));
    case ValueType::UInt32:
      return bits_from_words(order, words);
    case ValueType::Float32: {
      const float value = std::bit_cast<float>(bits_from_words(order, words));
      if (!std::isfinite(value)) return std::nullopt;
      return value;
    }
  }
  return std::nullopt;
}

std::vector<uint16_t> encode_words(ValueType type, WordOrder order, double raw) {
  switch (type) {
    case ValueType::Int16:
      return {static_cast<uint16_t>(clamped(raw, INT16_MIN, INT16_MAX))};
    case ValueType::UInt16:
      return {static_cast<uint16_t>(clamped(raw, 0, UINT16_MAX))};
    case ValueType::Bcd16:
      return {to_bcd(raw)};
    case ValueType::Int32:
      return words_from_bits(order, static_cast<uint32_t>(clamped(raw, INT32_MIN, INT32_MAX)));
    case ValueType::UInt32:
      return words_from_bits(order, static_cast<uint32_t>(clamped(raw, 0, UINT32_MAX)));
    case ValueType::Float32:
      // Float32 is not clamped; the double is narrowed to float and its bits are written as they
      // are.
      return words_from_bits(order, std::bit_cast<uint32_t>(static_cast<float>(raw)));
  }
  return {};
}

}  // namespace crema::bridge
