/*
 * Serves simulated PLC data blocks for reads and writes. Each read rebuilds the whole block: the
 * layout's variables are computed from the current temperatures or their constants, client-written
 * bytes are laid on top, and variables that follow another location copy it last. write records
 * accepted bytes twice: per byte in written_bytes_ for that overlay, and per call in
 * written_items_ keyed by start for listing. clear_writes empties both, so reads fall back to the
 * model. Block sizes come from the layout once, at construction, and bound both reads and writes.
 */
#include "s7_memory.hpp"

#include <bit>
#include <cstdio>

namespace crema::sim {
namespace {

// Stores the low size bytes of bits big-endian, most significant first; e.g. size 2, bits 0x1234,
// start 6 gives block[6] = 0x12, block[7] = 0x34. start + size must lie inside the block.
void put(std::vector<uint8_t>& block, uint16_t start, uint32_t bits, size_t size) {
  for (size_t i = 0; i < size; ++i) block[start + i] = static_cast<uint8_t>(bits >> (8 * (size - 1 - i)));
}

std::string value_text(const std::vector<uint8_t>& bytes) {
  char text[32];
  if (bytes.size() == 2) {
    // Two bytes are a big-endian signed INT, so FF FE lists as -2.
    std::snprintf(text, sizeof text, "%d", static_cast<int16_t>((bytes[0] << 8) | bytes[1]));
    return text;
  }
  if (bytes.size() == 4) {
    uint32_t bits =
        (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) | (uint32_t{bytes[2]} << 8) | bytes[3];
    // Four bytes are big-endian IEEE float bits; 43 48 00 00 lists as 200.
    std::snprintf(text, sizeof text, "%g", std::bit_cast<float>(bits));
    return text;
  }
  // Any other length, such as a single byte 0xAB, lists as uppercase hex digits, "AB".
  std::string hex;
  for (uint8_t b : bytes) {
    std::snprintf(text, sizeof text, "%02X", b);
    hex += text;
  }
  return hex;
}

}  // namespace

S7Memory::S7Memory(S7Layout layout) : layout_(std::move(layout)), sizes_(layout_.block_sizes()) {}

double S7Memory::source_value(const S7Variable& v, const Temperatures& values) const {
  // Constants return before the unit check, so they are never converted to Fahrenheit.
  if (v.source == Source::constant) return v.constant;
  double celsius = v.source == Source::bt ? values.bt : values.et;
  // Model temperatures are Celsius; with a Fahrenheit layout 200 °C becomes 392.
  return layout_.unit == TemperatureUnit::fahrenheit ? celsius * 9 / 5 + 32 : celsius;
}

// The block as the layout draws it, with written bytes laid over; readings that follow a setting copy it
// once the setting's own writes are in.
std::vector<uint8_t> S7Memory::block(uint16_t db, const Temperatures& values) const {
  // Draws one block from its non-following variables plus that block's written bytes; followers
  // are applied afterwards so they copy the finished bytes of their source.
  auto own = [&](uint16_t block_db) {
    std::vector<uint8_t> bytes(sizes_.at(block_db), 0);
    for (const S7Variable& v : layout_.variables) {
      if (v.at.db != block_db || v.follows) continue;
      double value = source_value(v, values);
      uint32_t bits = v.type == S7Type::real ? std::bit_cast<uint32_t>(static_cast<float>(value * v.scale))
                                             : int_word(value, v.scale);
      put(bytes, v.at.start, bits, v.size());
    }
    for (auto it = written_bytes_.lower_bound({block_db, 0});
         it != written_bytes_.end() && it->first.db == block_db; ++it) {
      bytes[it->first.start] = it->second;
    }
    return bytes;
  };
  std::vector<uint8_t> bytes = own(db);
  for (const S7Variable& v : layout_.variables) {
    if (v.at.db != db || !v.follows) continue;
    // A source in this block uses bytes that already carry writes; a source in another block is
    // rebuilt with own, which includes that block's writes but not its followers.
    std::vector<uint8_t> source = v.follows->db == db ? bytes : own(v.follows->db);
    for (size_t i = 0; i < v.size(); ++i) {
      S7Location at{db, static_cast<uint16_t>(v.at.start + i)};
      // A byte a client wrote directly into the follower wins over the copied source byte.
      if (!written_bytes_.contains(at)) bytes[at.start] = source[v.follows->start + i];
    }
  }
  return bytes;
}

std::optional<std::vector<uint8_t>> S7Memory::read(uint16_t db, uint32_t offset, size_t length,
                                                   const Temperatures& values) const {
  auto size = sizes_.find(db);
  // A zero-length read inside the block yields an empty vector rather than null.
  if (size == sizes_.end() || offset + length > size->second) return std::nullopt;
  // The whole block is rebuilt on every read, so values track the temperatures passed in.
  std::vector<uint8_t> bytes = block(db, values);
  return std::vector<uint8_t>(bytes.begin() + offset, bytes.begin() + offset + length);
}

bool S7Memory::write(uint16_t db, uint32_t offset, std::span<const uint8_t> bytes) {
  auto size = sizes_.find(db);
  if (size == sizes_.end() || offset + bytes.size() > size->second) return false;
  for (size_t i = 0; i < bytes.size(); ++i)
    written_bytes_[{db, static_cast<uint16_t>(offset + i)}] = bytes[i];
  // Keyed by start only: a second write at the same start replaces the listed item, while an
  // overlapping write at another start adds a second line.
  written_items_[{db, static_cast<uint16_t>(offset)}] = std::vector<uint8_t>(bytes.begin(), bytes.end());
  return true;
}

std::vector<std::string> S7Memory::listing() const {
  std::vector<std::string> lines;
  // Lines come out in the map's location order, not in write order.
  for (const auto& [at, bytes] : written_items_) {
    lines.push_back("DB" + std::to_string(at.db) + "." + std::to_string(at.start) + " " + value_text(bytes));
  }
  return lines;
}

void S7Memory::clear_writes() {
  written_bytes_.clear();
  written_items_.clear();
}

}  // namespace crema::sim
