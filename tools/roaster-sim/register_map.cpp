/*
 * Encodes BT, ET or constants into 16-bit register words and answers register reads. from_entries
 * expands each entry into one Cell per register word, keyed by slave, function code and address.
 * It rejects overlaps and entries that end past the address space. read walks the requested range
 * and looks up each address. word_at encodes the entry's current value for a cell. A two-word
 * value is encoded in full and then the cell's word is picked, so a read may start or stop halfway
 * through a float or int32.
 */
#include "register_map.hpp"

#include <algorithm>
#include <bit>
#include <cmath>

namespace crema::sim {

// bit_cast keeps the IEEE-754 bit pattern.
std::vector<uint16_t> float_words(float value, WordOrder order) {
  return ordered_words(std::bit_cast<uint32_t>(value), order);
}

std::vector<uint16_t> ordered_words(uint32_t bits, WordOrder order) {
  auto high = static_cast<uint16_t>(bits >> 16);    // bytes A B
  auto low = static_cast<uint16_t>(bits & 0xFFFF);  // bytes C D
  // Swaps the two bytes of a word; BADC turns 0x4348 into 0x4843.
  auto swap = [](uint16_t w) { return static_cast<uint16_t>((w << 8) | (w >> 8)); };
  switch (order) {
    case WordOrder::abcd:
      return {high, low};
    case WordOrder::cdab:
      return {low, high};
    case WordOrder::badc:
      return {swap(high), swap(low)};
    case WordOrder::dcba:
      return {swap(low), swap(high)};
  }
  // Reached only for a value outside the enum, and falls back to ABCD.
  return {high, low};
}

// std::round rounds halves away from zero, and a non-finite product becomes 0. For example, -20 ×
// 10 = -200 gives 0xFF38, and 4000 × 10 = 40000 clamps to 0x7FFF.
uint16_t int_word(double value, double scale) {
  double scaled = std::round(value * scale);
  if (!std::isfinite(scaled)) scaled = 0;
  long clamped = std::lround(std::clamp(scaled, -32768.0, 32767.0));
  return static_cast<uint16_t>(clamped);
}

std::vector<uint16_t> int32_words(double value, double scale, WordOrder order) {
  double scaled = std::round(value * scale);
  if (!std::isfinite(scaled)) scaled = 0;
  // Converting through int64_t to uint32_t yields the two's-complement pattern; -2 becomes
  // 0xFFFFFFFE.
  auto clamped = static_cast<int64_t>(std::clamp(scaled, -2147483648.0, 2147483647.0));
  return ordered_words(static_cast<uint32_t>(clamped), order);
}

uint16_t bcd_word(double value, double scale) {
  double scaled = std::round(value * scale);
  if (!std::isfinite(scaled)) scaled = 0;
  // Negative values clamp to 0 and values above 9999 clamp to 9999, since BCD has no sign and only
  // four digits.
  auto number = static_cast<unsigned>(std::clamp(scaled, 0.0, 9999.0));
  uint16_t word = 0;
  // The lowest decimal digit goes into the lowest nibble; 1874 becomes 0x1874.
  for (int shift = 0; shift < 16; shift += 4, number /= 10)
    word |= static_cast<uint16_t>((number % 10) << shift);
  return word;
}

// value() cannot fail here, because the four entries fit the default space and do not overlap.
RegisterMap RegisterMap::standard(uint8_t slave) {
  std::vector<RegisterEntry> entries;
  for (uint8_t fc : {3, 4}) {
    entries.push_back({.slave = slave, .function_code = fc, .address = 0, .source = Source::bt, .scale = 10});
    entries.push_back({.slave = slave, .function_code = fc, .address = 1, .source = Source::et, .scale = 10});
    entries.push_back({.slave = slave,
                       .function_code = fc,
                       .address = 2,
                       .source = Source::bt,
                       .type = ValueType::float32});
    entries.push_back({.slave = slave,
                       .function_code = fc,
                       .address = 4,
                       .source = Source::et,
                       .type = ValueType::float32});
  }
  return from_entries(std::move(entries), slave).value();
}

Result<RegisterMap> RegisterMap::from_entries(std::vector<RegisterEntry> entries, uint8_t slave,
                                              uint32_t address_space, TemperatureUnit unit) {
  RegisterMap map;
  map.address_space_ = address_space;
  map.unit_ = unit;
  // The given slave is served even when no entry names it.
  map.slaves_.insert(slave);
  for (size_t i = 0; i < entries.size(); ++i) {
    const RegisterEntry& e = entries[i];
    uint32_t words = e.words();
    // The sum is done in 32 bits, so a float at 65535 needs 65537 and is rejected rather than
    // wrapping.
    if (uint32_t{e.address} + words > address_space) {
      return Error{"register " + std::to_string(e.address) + " lies outside the address space"};
    }
    for (uint32_t w = 0; w < words; ++w) {
      Key key{e.slave, e.function_code, static_cast<uint16_t>(e.address + w)};
      // emplace fails on a key already present, and the first overlap rejects the whole map.
      if (!map.cells_.emplace(key, Cell{i, static_cast<int>(w)}).second) {
        return Error{"register " + std::to_string(e.address + w) + " of function " +
                     std::to_string(e.function_code) + ", slave " + std::to_string(e.slave) +
                     " is mapped twice"};
      }
    }
    map.slaves_.insert(e.slave);
  }
  map.entries_ = std::move(entries);
  return map;
}

double RegisterMap::source_value(const RegisterEntry& e, const Temperatures& values) const {
  if (e.source == Source::constant) return e.constant;
  double celsius = e.source == Source::bt ? values.bt : values.et;
  // Only BT and ET are converted to °F; constants are used as written. For example, 200 °C gives
  // 392 °F.
  return unit_ == TemperatureUnit::fahrenheit ? celsius * 9 / 5 + 32 : celsius;
}

uint16_t RegisterMap::word_at(const Cell& cell, const Temperatures& values) const {
  const RegisterEntry& e = entries_[cell.entry];
  double value = source_value(e, values);
  switch (e.type) {
    case ValueType::int16:
      return int_word(value, e.scale);
    case ValueType::bcd16:
      return bcd_word(value, e.scale);
    case ValueType::int32:
      return int32_words(value, e.scale, e.word_order)[cell.word];
    case ValueType::float32:
      break;
  }
  // float32 scales in double, then narrows to float before splitting into words.
  return float_words(static_cast<float>(value * e.scale), e.word_order)[cell.word];
}

ReadOutcome RegisterMap::read(uint8_t slave, uint8_t function_code, uint16_t address, uint16_t count,
                              const Temperatures& values) const {
  if (function_code != 3 && function_code != 4) return {.exception = kIllegalFunction};
  // Checks run in order: function code, then count, then range. For example, address 65535 with
  // count 2 reaches 65537 and gets kIllegalDataAddress.
  if (count == 0 || count > max_read_count) return {.exception = kIllegalDataValue};
  if (uint32_t{address} + count > address_space_) return {.exception = kIllegalDataAddress};
  ReadOutcome outcome;
  outcome.words.reserve(count);
  for (uint32_t a = address; a < uint32_t{address} + count; ++a) {
    auto cell = cells_.find(Key{slave, function_code, static_cast<uint16_t>(a)});
    // An address with no cell reads 0 without an exception.
    outcome.words.push_back(cell == cells_.end() ? 0 : word_at(cell->second, values));
  }
  return outcome;
}

std::optional<WordOrder> word_order_named(std::string_view name) {
  if (name == "ABCD") return WordOrder::abcd;
  if (name == "CDAB") return WordOrder::cdab;
  if (name == "BADC") return WordOrder::badc;
  if (name == "DCBA") return WordOrder::dcba;
  return std::nullopt;
}

}  // namespace crema::sim
