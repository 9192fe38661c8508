// What a Modbus-TCP request gets: reads of function codes 3 and 4 from the register map (holding registers
// covered by what clients wrote), writes with function codes 6 and 16, or an exception. The MBAP header and
// the transport's faults (silence, drop, delay) are the caller's.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "faults.hpp"
#include "holding_writes.hpp"
#include "register_map.hpp"
#include "roast_model.hpp"

namespace crema::sim {

// The answer for a unit id the map does not serve: the gateway found no device behind it.
inline constexpr uint8_t kGatewayTargetFailed = 0x0B;
inline constexpr uint16_t kMaxWriteCount = 123;

// Returns the unit id followed by the reply PDU. Honours the exception and NaN faults.
std::vector<uint8_t> answer_modbus_tcp(uint8_t unit, std::span<const uint8_t> pdu, const RegisterMap& map,
                                       HoldingWrites& writes, const Temperatures& values,
                                       const Faults& faults);

}  // namespace crema::sim
