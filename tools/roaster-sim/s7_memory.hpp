// The data blocks of a simulated S7 PLC: the layout's variables drawn from the thermal model, covered by
// whatever clients have written, until the operator releases the writes.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "roast_model.hpp"
#include "s7_layout.hpp"

namespace crema::sim {

class S7Memory {
 public:
  explicit S7Memory(S7Layout layout);

  // Null when the block does not exist or the range runs past its end. Unmapped bytes read 0.
  std::optional<std::vector<uint8_t>> read(uint16_t db, uint32_t offset, size_t length,
                                           const Temperatures& values) const;
  // False (and nothing stored) when the block does not exist or the range runs past its end.
  bool write(uint16_t db, uint32_t offset, std::span<const uint8_t> bytes);
  // One "DB<n>.<start> <value>" line per write, by location: 2 bytes as a signed INT, 4 as a REAL,
  // anything else in hexadecimal. A later write to the same start replaces the line.
  std::vector<std::string> listing() const;
  void clear_writes();

  const S7Layout& layout() const { return layout_; }

 private:
  std::vector<uint8_t> block(uint16_t db, const Temperatures& values) const;
  double source_value(const S7Variable& v, const Temperatures& values) const;

  S7Layout layout_;
  std::map<uint16_t, size_t> sizes_;
  std::map<S7Location, uint8_t> written_bytes_;
  std::map<S7Location, std::vector<uint8_t>> written_items_;
};

}  // namespace crema::sim
