// CRC-16/MODBUS (start 0xFFFF, reflected polynomial 0xA001), shared by the host's roaster probe and the simulator.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace crema {

uint16_t modbus_crc16(std::span<const uint8_t> bytes);

// Appends the CRC low byte first, as it travels on the wire.
void append_modbus_crc(std::vector<uint8_t>& frame);

// True when the last two bytes are the CRC of the bytes before them.
bool modbus_crc_ok(std::span<const uint8_t> frame);

}  // namespace crema
