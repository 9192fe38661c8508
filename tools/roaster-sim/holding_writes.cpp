/*
 * Stores the words written to holding registers, keyed by unit and address, so later reads can
 * show them in place of the base values. write records words, cover overlays them onto a read
 * range, and listing prints what has been stored.
 */
#include "holding_writes.hpp"

namespace crema::sim {

void HoldingWrites::write(uint8_t unit, uint16_t address, std::span<const uint16_t> words) {
  // The uint16_t cast wraps addresses past 65535 back to 0; a later write to the same unit and
  // address replaces the earlier word.
  for (size_t i = 0; i < words.size(); ++i) words_[{unit, static_cast<uint16_t>(address + i)}] = words[i];
}

// Only stored words replace entries; all other positions keep what the caller filled in.
void HoldingWrites::cover(uint8_t unit, uint16_t address, std::vector<uint16_t>& words) const {
  for (size_t i = 0; i < words.size(); ++i) {
    auto written = words_.find({unit, static_cast<uint16_t>(address + i)});
    if (written != words_.end()) words[i] = written->second;
  }
}

std::vector<std::string> HoldingWrites::listing() const {
  std::vector<std::string> lines;
  // Writes one "unit:address value" line for each stored word.
  for (const auto& [where, word] : words_) {
    lines.push_back(std::to_string(where.first) + ":" + std::to_string(where.second) + " " +
                    std::to_string(word));
  }
  return lines;
}

}  // namespace crema::sim
