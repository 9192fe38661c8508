// Test support: Modbus RTU frames the tests send and read back.
#pragma once

#include <cstdint>
#include <vector>

#include "modbus_crc.hpp"

namespace crema::serial::testing {

inline std::vector<uint8_t> read_registers_request(uint8_t slave, uint8_t function, uint16_t address,
                                                   uint16_t count) {
  std::vector<uint8_t> frame{slave,
                             function,
                             static_cast<uint8_t>(address >> 8),
                             static_cast<uint8_t>(address),
                             static_cast<uint8_t>(count >> 8),
                             static_cast<uint8_t>(count)};
  append_modbus_crc(frame);
  return frame;
}

// Register i of a read reply (slave, function, byte count, data…, CRC).
inline int register_at(const std::vector<uint8_t>& reply, size_t i) {
  return (reply.at(3 + 2 * i) << 8) | reply.at(4 + 2 * i);
}

// The size of a read reply carrying `count` registers.
inline uint64_t read_reply_size(uint16_t count) {
  return 5u + 2u * count;
}

}  // namespace crema::serial::testing
