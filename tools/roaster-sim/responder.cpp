/*
 * Turns one decoded request into the slave's reply: a PDU from the register map or a forced
 * exception, then field damage, then RTU or ASCII framing, then shape_reply for length and timing
 * faults. The caller's Faults is shared state, and respond uses up its drop counter.
 */
#include "responder.hpp"

#include <limits>

#include "ascii_frame.hpp"

namespace crema::sim {
namespace {

std::vector<uint8_t> plain_pdu(const Request& request, const RegisterMap& map, const Temperatures& values) {
  // Only reads of holding (3) and input (4) registers reach the map; any other code, such as a
  // write with fc 6, gets fc | 0x80 with kIllegalFunction.
  if (request.function_code != 3 && request.function_code != 4) {
    return exception_pdu(request.slave, request.function_code, kIllegalFunction);
  }
  ReadOutcome read = map.read(request.slave, request.function_code, request.address, request.count, values);
  if (read.exception != 0) return exception_pdu(request.slave, request.function_code, read.exception);
  return read_pdu(request.slave, request.function_code, read.words);
}

// Faults inside the frame: the check is computed afterwards, so only the named field is wrong.
void corrupt_fields(std::vector<uint8_t>& pdu, const Faults& faults) {
  if (faults.wrong_id) pdu[0] = static_cast<uint8_t>(pdu[0] + 1);
  // Exception replies carry their code in byte 2, so the byte-count fault leaves them alone.
  bool exception = (pdu[1] & 0x80) != 0;
  if (faults.byte_count && !exception && pdu.size() >= 3) pdu[2] = *faults.byte_count;
}

}  // namespace

std::optional<Transmission> respond(const Request& request, const RegisterMap& map,
                                    const Temperatures& values, Faults& faults, Framing framing) {
  // Checked before the drop count, so requests to other slaves never use it up.
  if (!map.serves(request.slave) || faults.silence) return std::nullopt;
  if (faults.drop_next > 0) {
    --faults.drop_next;
    return std::nullopt;
  }
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  const Temperatures shown = faults.nan ? Temperatures{.bt = nan, .et = nan} : values;
  std::vector<uint8_t> pdu = faults.exception
                                 ? exception_pdu(request.slave, request.function_code, *faults.exception)
                                 : plain_pdu(request, map, shown);
  // Damage goes in before framing, so the CRC or LRC still matches the altered bytes.
  corrupt_fields(pdu, faults);
  std::vector<uint8_t> wire = framing == Framing::ascii ? ascii_frame(pdu, faults.bad_crc)
                                                        : rtu_frame(std::move(pdu), faults.bad_crc);
  return shape_reply(std::move(wire), faults);
}

}  // namespace crema::sim
