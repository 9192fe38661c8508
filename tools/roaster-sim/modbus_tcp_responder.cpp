/*
 * Turns one Modbus-TCP request PDU into the reply bytes: the unit id followed by either a normal
 * reply PDU or an exception PDU. answer_modbus_tcp checks that the unit is served and whether an
 * exception fault is set, then picks a handler by function code. Reads go through the register
 * map. Function 3 results are then passed through HoldingWrites::cover, which lays clients'
 * written values over them. Writes with function codes 6 and 16 are checked against the map's
 * address space, recorded in HoldingWrites, and echoed back. Call bundles the per-request values
 * and shared state that every handler needs.
 */
#include "modbus_tcp_responder.hpp"

#include <limits>

#include "rtu_frame.hpp"

namespace crema::sim {
namespace {

// Reads a big-endian word from bytes at and at+1; the caller must check that both exist. For
// example, 0x01 0x2C gives 300.
uint16_t be16(std::span<const uint8_t> bytes, size_t at) {
  return static_cast<uint16_t>((bytes[at] << 8) | bytes[at + 1]);
}

// Holds references to the caller's map and writes, so a Call must not outlive the
// answer_modbus_tcp call that builds it.
struct Call {
  uint8_t unit;
  uint8_t function_code;
  std::span<const uint8_t> pdu;
  const RegisterMap& map;
  HoldingWrites& writes;
};

// A read PDU is exactly 5 bytes: the function code, a 2-byte start address and a 2-byte count. The
// map's own exception codes are passed through unchanged. Function 4 words are returned exactly as
// mapped.
std::vector<uint8_t> read(const Call& c, const Temperatures& values) {
  if (c.pdu.size() != 5) return exception_pdu(c.unit, c.function_code, kIllegalDataValue);
  uint16_t address = be16(c.pdu, 1);
  uint16_t count = be16(c.pdu, 3);
  ReadOutcome outcome = c.map.read(c.unit, c.function_code, address, count, values);
  if (outcome.exception != 0) return exception_pdu(c.unit, c.function_code, outcome.exception);
  if (c.function_code == 3) c.writes.cover(c.unit, address, outcome.words);
  return read_pdu(c.unit, c.function_code, outcome.words);
}

// The map's own read decides whether the registers exist, so reads and writes agree on the address space.
bool in_address_space(const Call& c, uint16_t address, uint16_t count) {
  // Passes function code 3 and empty temperatures, because only the exception matters here. An
  // unmapped address inside the space passes, so writes may land on registers that read 0 from the
  // map.
  return c.map.read(c.unit, 3, address, count, {}).exception == 0;
}

// A function 6 PDU is the function code, a 2-byte address and a 2-byte value. The reply repeats
// the request PDU byte for byte after the unit id.
std::vector<uint8_t> write_single(const Call& c) {
  if (c.pdu.size() != 5) return exception_pdu(c.unit, 6, kIllegalDataValue);
  uint16_t address = be16(c.pdu, 1);
  if (!in_address_space(c, address, 1)) return exception_pdu(c.unit, 6, kIllegalDataAddress);
  uint16_t word = be16(c.pdu, 3);
  c.writes.write(c.unit, address, std::span(&word, 1));
  std::vector<uint8_t> echo{c.unit};
  echo.insert(echo.end(), c.pdu.begin(), c.pdu.end());
  return echo;
}

// The PDU layout is the function code, address(2), count(2), byte count(1), then count big-endian
// words. For example, count 2 needs a byte count of 4 and a PDU size of 10.
std::vector<uint8_t> write_multiple(const Call& c) {
  if (c.pdu.size() < 6) return exception_pdu(c.unit, 16, kIllegalDataValue);
  uint16_t address = be16(c.pdu, 1);
  uint16_t count = be16(c.pdu, 3);
  uint8_t byte_count = c.pdu[5];
  // Capping count at kMaxWriteCount (123) keeps 2 × count at most 246, so the value fits the
  // one-byte byte_count field.
  if (count == 0 || count > kMaxWriteCount || byte_count != 2 * count || c.pdu.size() != 6u + byte_count) {
    return exception_pdu(c.unit, 16, kIllegalDataValue);
  }
  if (!in_address_space(c, address, count)) return exception_pdu(c.unit, 16, kIllegalDataAddress);
  std::vector<uint16_t> words;
  for (size_t i = 0; i < count; ++i) words.push_back(be16(c.pdu, 6 + 2 * i));
  c.writes.write(c.unit, address, words);
  // The reply carries the start address and count bytes exactly as received.
  return {c.unit, 16, c.pdu[1], c.pdu[2], c.pdu[3], c.pdu[4]};
}

}  // namespace

// An empty PDU gives function code 0, which falls to kIllegalFunction once the unit and fault
// checks have passed.
std::vector<uint8_t> answer_modbus_tcp(uint8_t unit, std::span<const uint8_t> pdu, const RegisterMap& map,
                                       HoldingWrites& writes, const Temperatures& values,
                                       const Faults& faults) {
  uint8_t function_code = pdu.empty() ? 0 : pdu[0];
  // An unserved unit is answered before any fault is applied, so faults affect only the units the
  // map serves.
  if (!map.serves(unit)) return exception_pdu(unit, function_code, kGatewayTargetFailed);
  // An exception fault overrides every request, including ones that would otherwise be malformed
  // or use an unknown function code.
  if (faults.exception) return exception_pdu(unit, function_code, *faults.exception);
  Call call{unit, function_code, pdu, map, writes};
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  switch (function_code) {
    case 3:
    case 4:
      // The NaN fault replaces BT and ET only for reads. Integer and BCD registers then read 0,
      // because their encoders turn non-finite values into 0, while float32 registers carry a NaN
      // pattern.
      return read(call, faults.nan ? Temperatures{.bt = nan, .et = nan} : values);
    case 6:
      return write_single(call);
    case 16:
      return write_multiple(call);
    default:
      return exception_pdu(unit, function_code, kIllegalFunction);
  }
}

}  // namespace crema::sim
