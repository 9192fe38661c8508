// Modbus-TCP framing: the 7-byte MBAP header (transaction id, protocol id 0, length, unit id) in front of a
// PDU. Requests are cut out of a TCP byte stream, so one read may hold several of them or part of one.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "result.hpp"

namespace crema::sim {

struct MbapFrame {
  uint16_t transaction = 0;
  uint8_t unit = 0;
  std::vector<uint8_t> pdu;  // function code and data
};

inline constexpr size_t kMbapHeaderSize = 7;
// The length field counts the unit id and the PDU; a PDU is at most 253 bytes.
inline constexpr uint16_t kMbapMaxLength = 254;

class MbapReceiver {
 public:
  // The frames the bytes complete, in order. A header with a protocol id other than 0 or an impossible
  // length is an error: the stream cannot be resynchronised, so the connection has to go.
  Result<std::vector<MbapFrame>> feed(std::span<const uint8_t> bytes);

 private:
  std::vector<uint8_t> buffer_;
};

// The MBAP frame of a reply; unit_and_pdu starts with the unit id.
std::vector<uint8_t> mbap_frame(uint16_t transaction, std::span<const uint8_t> unit_and_pdu);

}  // namespace crema::sim
