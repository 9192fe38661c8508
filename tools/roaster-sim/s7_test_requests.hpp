// Test helper: S7 requests written out byte by byte, independent of the codec under test.
#pragma once

#include <cstdint>
#include <vector>

namespace crema::sim::s7_test {

using Bytes = std::vector<uint8_t>;

inline Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

inline Bytes be16(uint16_t value) {
  return {static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
}

// An S7ANY item address: `count` elements of `transport_size` at byte `offset` of data block `db`.
inline Bytes item(uint8_t transport_size, uint16_t count, uint16_t db, uint32_t offset, uint8_t area = 0x84) {
  uint32_t bits = offset * 8;
  Bytes head{0x12, 0x0A, 0x10, transport_size};
  Bytes address{area, static_cast<uint8_t>(bits >> 16), static_cast<uint8_t>(bits >> 8),
                static_cast<uint8_t>(bits)};
  return head + be16(count) + be16(db) + address;
}

// A job PDU (ROSCTR 1) with its parameters and data.
inline Bytes job(uint16_t reference, const Bytes& params, const Bytes& data = {}) {
  Bytes head{0x32, 0x01, 0x00, 0x00};
  return head + be16(reference) + be16(static_cast<uint16_t>(params.size())) +
         be16(static_cast<uint16_t>(data.size())) + params + data;
}

// A connection request from TSAP 0x0100 to TSAP 0x01<rack_slot> (rack × 32 + slot).
inline Bytes connection_request(uint8_t rack_slot) {
  return {0x11, 0xE0, 0x00, 0x00, 0x00, 0x2A, 0x00, 0xC0, 0x01,
          0x0A, 0xC1, 0x02, 0x01, 0x00, 0xC2, 0x02, 0x01, rack_slot};
}

}  // namespace crema::sim::s7_test
