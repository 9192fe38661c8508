// The S7 wire format on the PLC side: RFC 1006 TPKT frames, the ISO 8073 COTP units that ride in them
// (connection request/confirm, data, disconnect) and the S7comm jobs a reader sends (setup communication,
// read var, write var) with their acknowledgements. Pure byte work; what the PLC holds is in s7_memory.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "result.hpp"

namespace crema::sim {

using Bytes = std::vector<uint8_t>;

// ---- TPKT (RFC 1006) ----

inline constexpr size_t kTpktHeaderSize = 4;
inline constexpr size_t kTpktMaxSize = 4096;

class TpktReceiver {
 public:
  // The payloads (COTP and what follows) of the frames the bytes complete. A frame that is not TPKT
  // version 3 or has an impossible length is an error: the stream cannot be resynchronised.
  Result<std::vector<Bytes>> feed(std::span<const uint8_t> bytes);

 private:
  Bytes buffer_;
};

Bytes tpkt_frame(std::span<const uint8_t> payload);

// ---- COTP (ISO 8073 class 0) ----

enum class CotpKind { connection_request, data, disconnect_request };

struct CotpUnit {
  CotpKind kind = CotpKind::data;
  // Connection request: the caller's reference and its parameters as sent.
  uint16_t source_reference = 0;
  std::optional<uint8_t> tpdu_size;  // parameter 0xC0 (a power of two)
  Bytes calling_tsap;                // parameter 0xC1
  Bytes called_tsap;                 // parameter 0xC2: rack × 32 + slot in its second byte
  // Data: the user data and whether it ends the S7 PDU.
  Bytes data;
  bool last = true;
};

Result<CotpUnit> parse_cotp(std::span<const uint8_t> payload);
// The connection confirm for a request, echoing its TSAPs and TPDU size.
Bytes cotp_connection_confirm(const CotpUnit& request, uint16_t own_reference);
// One data unit carrying a whole S7 PDU.
Bytes cotp_data(std::span<const uint8_t> s7_pdu);

// ---- S7comm ----

namespace s7 {
inline constexpr uint8_t kProtocolId = 0x32;
inline constexpr uint8_t kJob = 0x01;
inline constexpr uint8_t kAck = 0x02;
inline constexpr uint8_t kAckData = 0x03;

inline constexpr uint8_t kSetupCommunication = 0xF0;
inline constexpr uint8_t kReadVar = 0x04;
inline constexpr uint8_t kWriteVar = 0x05;

inline constexpr uint8_t kAreaDataBlock = 0x84;

// Transport sizes of a request item.
inline constexpr uint8_t kBit = 0x01;
inline constexpr uint8_t kByte = 0x02;
inline constexpr uint8_t kChar = 0x03;
inline constexpr uint8_t kWord = 0x04;
inline constexpr uint8_t kInt = 0x05;
inline constexpr uint8_t kDword = 0x06;
inline constexpr uint8_t kDint = 0x07;
inline constexpr uint8_t kReal = 0x08;

// Transport sizes of data in replies and write jobs.
inline constexpr uint8_t kDataBit = 0x03;     // length in bits
inline constexpr uint8_t kDataBytes = 0x04;   // BYTE/WORD/DWORD, length in bits
inline constexpr uint8_t kDataInt = 0x05;     // length in bits
inline constexpr uint8_t kDataDint = 0x06;    // length in bits
inline constexpr uint8_t kDataReal = 0x07;    // length in bytes
inline constexpr uint8_t kDataOctets = 0x09;  // length in bytes

// Item return codes.
inline constexpr uint8_t kSuccess = 0xFF;
inline constexpr uint8_t kAddressOutOfRange = 0x05;
inline constexpr uint8_t kTypeNotSupported = 0x06;
inline constexpr uint8_t kTypeInconsistent = 0x07;
inline constexpr uint8_t kObjectDoesNotExist = 0x0A;

inline constexpr size_t kMaxItems = 20;
}  // namespace s7

// One "S7ANY" item address.
struct S7Item {
  uint8_t transport_size = s7::kByte;
  uint16_t count = 0;  // elements of transport_size
  uint16_t db = 0;
  uint8_t area = s7::kAreaDataBlock;
  uint32_t bit_address = 0;  // byte offset × 8 + bit

  uint32_t byte_offset() const { return bit_address >> 3; }
  // Bytes the item covers; 0 for a transport size this PLC does not serve.
  size_t byte_length() const;
};

struct S7WriteData {
  uint8_t transport_size = s7::kDataBytes;
  Bytes bytes;
};

struct S7Job {
  uint16_t reference = 0;  // PDU reference, echoed in the reply
  uint8_t function = 0;
  // Setup communication.
  uint16_t max_amq_calling = 0;
  uint16_t max_amq_called = 0;
  uint16_t pdu_length = 0;
  // Read var and write var.
  std::vector<S7Item> items{};
  std::vector<S7WriteData> data{};  // write var: one per item
};

// A job (ROSCTR 1) with a consistent header. Functions other than the three above come back with their
// code and no fields, for the caller to refuse.
Result<S7Job> parse_s7_job(std::span<const uint8_t> pdu);

struct S7ReadResult {
  uint8_t return_code = s7::kSuccess;
  Bytes data{};       // empty unless success
  bool real = false;  // REAL data is counted in bytes, other data in bits
};

Bytes s7_setup_reply(uint16_t reference, uint16_t amq_calling, uint16_t amq_called, uint16_t pdu_length);
Bytes s7_read_reply(uint16_t reference, std::span<const S7ReadResult> results);
Bytes s7_write_reply(uint16_t reference, std::span<const uint8_t> return_codes);
// An acknowledgement without data carrying an error class and code in its header.
Bytes s7_error_reply(uint16_t reference, uint8_t error_class, uint8_t error_code);

}  // namespace crema::sim
