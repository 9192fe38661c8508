// Holding registers a Modbus-TCP client has written. They are kept apart from the register map so a write
// to a register the map shows as a reading covers it until the operator releases the writes.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace crema::sim {

class HoldingWrites {
 public:
  void write(uint8_t unit, uint16_t address, std::span<const uint16_t> words);
  // Replaces the words read from `address` on with the written ones.
  void cover(uint8_t unit, uint16_t address, std::vector<uint16_t>& words) const;
  // One "<unit>:<address> <word>" line per written register, in address order.
  std::vector<std::string> listing() const;
  void clear() { words_.clear(); }

 private:
  std::map<std::pair<uint8_t, uint16_t>, uint16_t> words_;
};

}  // namespace crema::sim
