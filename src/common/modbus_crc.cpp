/*
 * Computes the Modbus RTU CRC-16 (reflected polynomial 0xA001, initial value 0xFFFF) bit by bit,
 * and appends or checks it low byte first at the end of a frame.
 */
#include "modbus_crc.hpp"

namespace crema {

uint16_t modbus_crc16(std::span<const uint8_t> bytes) {
  uint16_t crc = 0xFFFF;
  for (uint8_t b : bytes) {
    crc ^= b;
    for (int i = 0; i < 8; ++i) crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
  }
  return crc;
}

void append_modbus_crc(std::vector<uint8_t>& frame) {
  uint16_t crc = modbus_crc16(frame);
  // The low byte goes first, the reverse of the big-endian order Modbus uses for its register
  // data.
  frame.push_back(static_cast<uint8_t>(crc & 0xFF));
  frame.push_back(static_cast<uint8_t>(crc >> 8));
}

bool modbus_crc_ok(std::span<const uint8_t> frame) {
  // A frame needs at least one data byte plus the two CRC bytes.
  if (frame.size() < 3) return false;
  uint16_t crc = modbus_crc16(frame.first(frame.size() - 2));
  return frame[frame.size() - 2] == (crc & 0xFF) && frame[frame.size() - 1] == (crc >> 8);
}

}  // namespace crema
