// Where the simulated roaster shows its values: which slave, function code and register holds BT or ET, and
// how (scaled signed 16-bit or float32 in a chosen word order). Built in, or loaded from a small JSON file
// that later work can generate per catalogue model. Framing and transport are elsewhere.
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

struct RegisterEntry {
  uint8_t slave = 1;
  uint8_t function_code = 3;
  uint16_t address = 0;
  Source source = Source::bt;
  double constant = 0;  // for Source::constant
  bool is_float = false;
  double scale = 1;  // register value = source value × scale
  WordOrder word_order = WordOrder::abcd;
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

  static Result<RegisterMap> build(std::vector<RegisterEntry> entries, uint8_t slave, uint32_t address_space);
  uint16_t word_at(const Cell& cell, const Temperatures& values) const;

  std::vector<RegisterEntry> entries_;
  std::map<Key, Cell> cells_;
  std::set<uint8_t> slaves_;
  uint32_t address_space_ = 65536;
};

// Register words of a float32 value in the given order (ABCD = high word first, big-endian bytes).
std::vector<uint16_t> float_words(float value, WordOrder order);
// Scaled, rounded and clamped to the signed 16-bit range, as the register's two's-complement word.
uint16_t int_word(double value, double scale);

}  // namespace crema::sim
