// Where the simulated roaster shows its values: which slave, function code and register holds BT, ET or a
// constant, and how (scaled signed 16-bit, float32 or int32 in a chosen word order, or BCD). Built in, loaded
// from a small JSON file, or made from a catalogue model (catalog_map). Framing and transport are elsewhere.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "result.hpp"
#include "roast_model.hpp"

namespace crema::sim {

enum class Source { bt, et, constant };
enum class WordOrder { abcd, cdab, badc, dcba };
enum class ValueType { int16, float32, int32, bcd16 };
enum class TemperatureUnit { celsius, fahrenheit };

struct RegisterEntry {
  uint8_t slave = 1;
  uint8_t function_code = 3;
  uint16_t address = 0;
  Source source = Source::bt;
  double constant = 0;  // for Source::constant
  ValueType type = ValueType::int16;
  double scale = 1;                        // register value = source value × scale
  WordOrder word_order = WordOrder::abcd;  // for the two-register types

  uint32_t words() const { return type == ValueType::float32 || type == ValueType::int32 ? 2 : 1; }
};

// Modbus exception codes the map can answer with.
inline constexpr uint8_t kIllegalFunction = 1;
inline constexpr uint8_t kIllegalDataAddress = 2;
inline constexpr uint8_t kIllegalDataValue = 3;

struct ReadOutcome {
  std::vector<uint16_t> words{};
  uint8_t exception = 0;  // 0 when words holds the answer
};

class RegisterMap {
 public:
  static constexpr uint16_t max_read_count = 125;
  static constexpr uint8_t default_slave = 1;

  // BT×10 at 0, ET×10 at 1, BT and ET as float32 ABCD at 2–3 and 4–5, for function codes 3 and 4.
  static RegisterMap standard(uint8_t slave = default_slave);
  // slave_override replaces the file's top-level "slave" (entries naming their own slave keep it).
  static Result<RegisterMap> from_json(std::string_view text, std::optional<uint8_t> slave_override = {});
  static Result<RegisterMap> load(const std::string& path, std::optional<uint8_t> slave_override = {});
  // slave: the id served even when no entry names it. A °F map shows BT and ET converted from the model's °C.
  static Result<RegisterMap> from_entries(std::vector<RegisterEntry> entries, uint8_t slave,
                                          uint32_t address_space = 65536,
                                          TemperatureUnit unit = TemperatureUnit::celsius);

  bool serves(uint8_t slave) const { return slaves_.contains(slave); }
  // Unmapped registers inside the address space read 0.
  ReadOutcome read(uint8_t slave, uint8_t function_code, uint16_t address, uint16_t count,
                   const Temperatures& values) const;

 private:
  struct Cell {
    size_t entry;
    int word;  // 0 or 1 within a float
  };
  using Key = std::tuple<uint8_t, uint8_t, uint16_t>;  // slave, function code, address

  uint16_t word_at(const Cell& cell, const Temperatures& values) const;
  double source_value(const RegisterEntry& entry, const Temperatures& values) const;

  std::vector<RegisterEntry> entries_;
  std::map<Key, Cell> cells_;
  std::set<uint8_t> slaves_;
  uint32_t address_space_ = 65536;
  TemperatureUnit unit_ = TemperatureUnit::celsius;
};

// "ABCD", "CDAB", "BADC" or "DCBA"; nothing for any other name.
std::optional<WordOrder> word_order_named(std::string_view name);
// Register words of a float32 value in the given order (ABCD = high word first, big-endian bytes).
std::vector<uint16_t> float_words(float value, WordOrder order);
// Register words of a 32-bit pattern (A = its most significant byte) in the given order.
std::vector<uint16_t> ordered_words(uint32_t bits, WordOrder order);
// Scaled, rounded and clamped to the signed 16-bit range, as the register's two's-complement word.
uint16_t int_word(double value, double scale);
// Scaled, rounded and clamped to the signed 32-bit range, as two words in the given order.
std::vector<uint16_t> int32_words(double value, double scale, WordOrder order);
// Scaled, rounded and clamped to 0–9999, one decimal digit per nibble.
uint16_t bcd_word(double value, double scale);

}  // namespace crema::sim
