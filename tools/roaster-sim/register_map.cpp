#include "register_map.hpp"

#include <algorithm>
#include <bit>
#include <cmath>

namespace crema::sim {

std::vector<uint16_t> float_words(float value, WordOrder order) {
  uint32_t bits = std::bit_cast<uint32_t>(value);
  auto high = static_cast<uint16_t>(bits >> 16);    // bytes A B
  auto low = static_cast<uint16_t>(bits & 0xFFFF);  // bytes C D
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
  return {high, low};
}

uint16_t int_word(double value, double scale) {
  double scaled = std::round(value * scale);
  if (!std::isfinite(scaled)) scaled = 0;
  long clamped = std::lround(std::clamp(scaled, -32768.0, 32767.0));
  return static_cast<uint16_t>(clamped);
}

RegisterMap RegisterMap::standard(uint8_t slave) {
  std::vector<RegisterEntry> entries;
  for (uint8_t fc : {3, 4}) {
    entries.push_back({.slave = slave, .function_code = fc, .address = 0, .source = Source::bt, .scale = 10});
    entries.push_back({.slave = slave, .function_code = fc, .address = 1, .source = Source::et, .scale = 10});
    entries.push_back(
        {.slave = slave, .function_code = fc, .address = 2, .source = Source::bt, .is_float = true});
    entries.push_back(
        {.slave = slave, .function_code = fc, .address = 4, .source = Source::et, .is_float = true});
  }
  return build(std::move(entries), slave, 65536).value();
}

Result<RegisterMap> RegisterMap::build(std::vector<RegisterEntry> entries, uint8_t slave,
                                       uint32_t address_space) {
  RegisterMap map;
  map.address_space_ = address_space;
  map.slaves_.insert(slave);
  for (size_t i = 0; i < entries.size(); ++i) {
    const RegisterEntry& e = entries[i];
    uint32_t words = e.is_float ? 2 : 1;
    if (uint32_t{e.address} + words > address_space) {
      return Error{"register " + std::to_string(e.address) + " lies outside the address space"};
    }
    for (uint32_t w = 0; w < words; ++w) {
      Key key{e.slave, e.function_code, static_cast<uint16_t>(e.address + w)};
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

uint16_t RegisterMap::word_at(const Cell& cell, const Temperatures& values) const {
  const RegisterEntry& e = entries_[cell.entry];
  double value = e.source == Source::bt ? values.bt : e.source == Source::et ? values.et : e.constant;
  if (!e.is_float) return int_word(value, e.scale);
  return float_words(static_cast<float>(value * e.scale), e.word_order)[cell.word];
}

ReadOutcome RegisterMap::read(uint8_t slave, uint8_t function_code, uint16_t address, uint16_t count,
                              const Temperatures& values) const {
  if (function_code != 3 && function_code != 4) return {.exception = kIllegalFunction};
  if (count == 0 || count > max_read_count) return {.exception = kIllegalDataValue};
  if (uint32_t{address} + count > address_space_) return {.exception = kIllegalDataAddress};
  ReadOutcome outcome;
  outcome.words.reserve(count);
  for (uint32_t a = address; a < uint32_t{address} + count; ++a) {
    auto cell = cells_.find(Key{slave, function_code, static_cast<uint16_t>(a)});
    outcome.words.push_back(cell == cells_.end() ? 0 : word_at(cell->second, values));
  }
  return outcome;
}

}  // namespace crema::sim
