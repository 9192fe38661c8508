/*
 * Encodes and decodes the PLC's wire layers. TpktReceiver buffers a TCP stream and cuts out
 * complete TPKT payloads; parse_cotp classifies each payload and extracts either connection
 * parameters or S7 user data; parse_s7_job checks the S7 job header, then hands item addresses and
 * write data to the helpers. Reply builders run the other way, each starting from s7_header so the
 * reference and lengths agree, and the caller wraps them with cotp_data and tpkt_frame. All
 * multi-byte fields are big-endian, through be16 and put16, and malformed input becomes a Result
 * error with a message.
 */
#include "s7_pdu.hpp"

#include <string>

namespace crema::sim {
namespace {

// The caller guarantees that at + 1 is inside b.
uint16_t be16(std::span<const uint8_t> b, size_t at) {
  return static_cast<uint16_t>((b[at] << 8) | b[at + 1]);
}

void put16(Bytes& out, uint16_t value) {
  out.push_back(static_cast<uint8_t>(value >> 8));
  out.push_back(static_cast<uint8_t>(value));
}

// COTP unit codes, found in the first byte after the length indicator.
constexpr uint8_t kConnectionRequest = 0xE0;
constexpr uint8_t kConnectionConfirm = 0xD0;
constexpr uint8_t kDisconnectRequest = 0x80;
constexpr uint8_t kData = 0xF0;

// Protocol id, ROSCTR, two reserved bytes, reference, parameter length and data length.
constexpr size_t kS7HeaderSize = 10;     // job
constexpr size_t kS7AckHeaderSize = 12;  // with error class and code
constexpr size_t kItemSize = 12;

// Parameters of a connection request: code, length, value.
Result<Unit> read_cotp_parameters(std::span<const uint8_t> params, CotpUnit& unit) {
  size_t at = 0;
  while (at < params.size()) {
    // Checks first that the code and length pair fits, then that the value fits, using subtraction
    // so nothing overflows; e.g. C1 05 01 leaves 1 byte for a declared 5 and fails.
    if (params.size() - at < 2 || params.size() - at - 2 < params[at + 1]) {
      return Error{"COTP parameter runs past its unit"};
    }
    uint8_t code = params[at];
    auto value = params.subspan(at + 2, params[at + 1]);
    // A TPDU size longer than one byte is skipped, as are unknown codes, yet all of them advance
    // at.
    if (code == 0xC0 && value.size() == 1) unit.tpdu_size = value[0];
    if (code == 0xC1) unit.calling_tsap.assign(value.begin(), value.end());
    if (code == 0xC2) unit.called_tsap.assign(value.begin(), value.end());
    at += 2 + value.size();
  }
  return Unit{};
}

Bytes s7_header(uint8_t rosctr, uint16_t reference, uint16_t param_length, uint16_t data_length) {
  Bytes out{s7::kProtocolId, rosctr, 0, 0};
  put16(out, reference);
  put16(out, param_length);
  put16(out, data_length);
  // Acknowledgement headers get zero error bytes; s7_error_reply overwrites them afterwards.
  if (rosctr == s7::kAckData || rosctr == s7::kAck) {
    out.push_back(0);  // error class
    out.push_back(0);  // error code
  }
  return out;
}

Result<S7Item> parse_item(std::span<const uint8_t> b) {
  // The three fixed leading bytes must match S7ANY addressing. parse_items always passes exactly
  // kItemSize bytes.
  if (b[0] != 0x12 || b[1] != 0x0A || b[2] != 0x10) return Error{"S7 item is not an S7ANY address"};
  return S7Item{.transport_size = b[3],
                .count = be16(b, 4),
                .db = be16(b, 6),
                .area = b[8],
                .bit_address = (uint32_t{b[9]} << 16) | (uint32_t{b[10]} << 8) | b[11]};
}

size_t write_data_bytes(uint8_t transport_size, uint16_t length) {
  switch (transport_size) {
    case s7::kDataBit:
    case s7::kDataBytes:
    case s7::kDataInt:
    case s7::kDataDint:
      // Bit-counted lengths round up to whole bytes: 8 gives 1, 9 gives 2, 16 gives 2.
      return (size_t{length} + 7) / 8;
    case s7::kDataReal:
    case s7::kDataOctets:
      return length;
    default:
      // SIZE_MAX marks an unknown size; parse_write_data turns it into an error.
      return SIZE_MAX;
  }
}

// Write data items, each padded to an even length except the last.
Result<std::vector<S7WriteData>> parse_write_data(std::span<const uint8_t> data, size_t items) {
  std::vector<S7WriteData> out;
  size_t at = 0;
  for (size_t i = 0; i < items; ++i) {
    if (data.size() - at < 4) return Error{"S7 write data ends early"};
    // Each data item starts with 4 bytes: return code, transport size and a 16-bit length.
    size_t length = write_data_bytes(data[at + 1], be16(data, at + 2));
    if (length == SIZE_MAX) return Error{"S7 write data of transport size " + std::to_string(data[at + 1])};
    if (data.size() - at - 4 < length) return Error{"S7 write data ends early"};
    auto bytes = data.subspan(at + 4, length);
    out.push_back({data[at + 1], Bytes(bytes.begin(), bytes.end())});
    at += 4 + length;
    // An odd item that is not last skips one pad byte; e.g. a one-byte BYTE item at offset 0 makes
    // the next item start at 6.
    if (i + 1 < items && length % 2 == 1) ++at;
  }
  // Trailing bytes beyond the last item are refused.
  if (at != data.size()) return Error{"S7 write data longer than its items"};
  return out;
}

Result<S7Job> parse_items(S7Job job, std::span<const uint8_t> params, std::span<const uint8_t> data) {
  if (params.size() < 2) return Error{"S7 job without an item count"};
  size_t count = params[1];
  if (count == 0 || count > s7::kMaxItems) return Error{"S7 job with " + std::to_string(count) + " items"};
  // The parameters are function, count, then 12 bytes per item, so 2 items need exactly 26 bytes.
  if (params.size() != 2 + count * kItemSize) return Error{"S7 parameter length does not match its items"};
  for (size_t i = 0; i < count; ++i) {
    auto item = parse_item(params.subspan(2 + i * kItemSize, kItemSize));
    if (!item) return item.error();
    job.items.push_back(item.value());
  }
  if (job.function == s7::kReadVar) {
    if (!data.empty()) return Error{"S7 read job carries data"};
    return job;
  }
  // Only read var and write var reach here, so this is write var, with one data item per address.
  auto written = parse_write_data(data, count);
  if (!written) return written.error();
  job.data = std::move(written.value());
  return job;
}

}  // namespace

// ---- TPKT ----

Result<std::vector<Bytes>> TpktReceiver::feed(std::span<const uint8_t> bytes) {
  // Partial frames stay in buffer_ between calls, so frames may arrive split across reads.
  buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
  std::vector<Bytes> payloads;
  size_t at = 0;
  while (buffer_.size() - at >= kTpktHeaderSize) {
    std::span<const uint8_t> head(buffer_.data() + at, kTpktHeaderSize);
    // On error the buffer is left as is; the caller is expected to drop the connection.
    if (head[0] != 3 || head[1] != 0) return Error{"not a TPKT version 3 frame"};
    size_t length = be16(head, 2);
    // A COTP unit is at least its length indicator and code.
    if (length < kTpktHeaderSize + 2 || length > kTpktMaxSize) {
      return Error{"TPKT length " + std::to_string(length)};
    }
    // An incomplete frame waits for the next feed.
    if (buffer_.size() - at < length) break;
    payloads.emplace_back(buffer_.begin() + static_cast<std::ptrdiff_t>(at + kTpktHeaderSize),
                          buffer_.begin() + static_cast<std::ptrdiff_t>(at + length));
    at += length;
  }
  // Consumed frames are erased once, after the loop, rather than once per frame.
  buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(at));
  return payloads;
}

Bytes tpkt_frame(std::span<const uint8_t> payload) {
  Bytes out{3, 0};
  // The length includes the header: a 3-byte payload gives 7.
  put16(out, static_cast<uint16_t>(payload.size() + kTpktHeaderSize));
  out.insert(out.end(), payload.begin(), payload.end());
  return out;
}

// ---- COTP ----

Result<CotpUnit> parse_cotp(std::span<const uint8_t> payload) {
  // The length indicator counts the header bytes after itself. It must be at least 1 so header[0]
  // exists.
  if (payload.size() < 2 || payload[0] + 1u > payload.size() || payload[0] < 1) {
    return Error{"COTP length indicator runs past the frame"};
  }
  std::span<const uint8_t> header = payload.subspan(1, payload[0]);
  CotpUnit unit;
  switch (header[0]) {
    case kConnectionRequest: {
      if (header.size() < 6) return Error{"COTP connection request too short"};
      unit.kind = CotpKind::connection_request;
      // The header holds the code, destination reference (2), source reference (2) and class, so
      // the parameters start at 6.
      unit.source_reference = be16(header, 3);
      if (auto r = read_cotp_parameters(header.subspan(6), unit); !r) return r.error();
      // A connection request must end with its header and carry no user data.
      if (payload.size() != header.size() + 1) return Error{"COTP connection request carries data"};
      return unit;
    }
    case kData: {
      if (header.size() != 2) return Error{"COTP data header of " + std::to_string(header.size()) + " bytes"};
      unit.kind = CotpKind::data;
      // Bit 0x80 of the TPDU number byte marks the end of the S7 PDU.
      unit.last = (header[1] & 0x80) != 0;
      // User data starts after the length indicator, the code and the number byte; only a 2-byte
      // header gets here.
      unit.data.assign(payload.begin() + 3, payload.end());
      return unit;
    }
    // A disconnect is accepted whatever its references and length.
    case kDisconnectRequest:
      unit.kind = CotpKind::disconnect_request;
      return unit;
    default:
      return Error{"COTP unit " + std::to_string(header[0]) + " is not spoken here"};
  }
}

Bytes cotp_connection_confirm(const CotpUnit& request, uint16_t own_reference) {
  // Byte 0 is a placeholder for the length indicator, patched once the unit is complete.
  Bytes unit{0, kConnectionConfirm};
  // The caller's source reference becomes our destination reference.
  put16(unit, request.source_reference);
  put16(unit, own_reference);
  unit.push_back(0);  // class 0
  // Falls back to 0x0A when the request sent no TPDU size.
  unit.insert(unit.end(), {0xC0, 1, request.tpdu_size.value_or(0x0A)});
  for (auto [code, tsap] :
       {std::pair{uint8_t{0xC1}, &request.calling_tsap}, {uint8_t{0xC2}, &request.called_tsap}}) {
    // A TSAP the request left out is also left out of the confirm.
    if (tsap->empty()) continue;
    unit.push_back(code);
    unit.push_back(static_cast<uint8_t>(tsap->size()));
    unit.insert(unit.end(), tsap->begin(), tsap->end());
  }
  // The confirm the tests expect has 18 bytes, so its indicator is 0x11.
  unit[0] = static_cast<uint8_t>(unit.size() - 1);
  return unit;
}

Bytes cotp_data(std::span<const uint8_t> s7_pdu) {
  // Length indicator 2, data code and end-of-PDU bit set: one unit always carries the whole PDU.
  Bytes unit{2, kData, 0x80};
  unit.insert(unit.end(), s7_pdu.begin(), s7_pdu.end());
  return unit;
}

// ---- S7comm ----

size_t S7Item::byte_length() const {
  // E.g. REAL with count 1 gives 4 bytes and BYTE with count 3 gives 3; BIT and unknown sizes give
  // 0.
  switch (transport_size) {
    case s7::kByte:
    case s7::kChar:
      return count;
    case s7::kWord:
    case s7::kInt:
      return size_t{count} * 2;
    case s7::kDword:
    case s7::kDint:
    case s7::kReal:
      return size_t{count} * 4;
    default:
      return 0;
  }
}

Result<S7Job> parse_s7_job(std::span<const uint8_t> pdu) {
  if (pdu.size() < kS7HeaderSize) return Error{"S7 header too short"};
  if (pdu[0] != s7::kProtocolId) return Error{"S7 protocol id " + std::to_string(pdu[0])};
  if (pdu[1] != s7::kJob) return Error{"S7 message type " + std::to_string(pdu[1]) + " is not a job"};
  size_t param_length = be16(pdu, 6);
  size_t data_length = be16(pdu, 8);
  // The two lengths must account for every byte after the header; a single extra byte is refused.
  if (kS7HeaderSize + param_length + data_length != pdu.size()) return Error{"S7 lengths do not add up"};
  if (param_length == 0) return Error{"S7 job without parameters"};
  auto params = pdu.subspan(kS7HeaderSize, param_length);
  auto data = pdu.subspan(kS7HeaderSize + param_length);
  S7Job job{.reference = be16(pdu, 4), .function = params[0]};
  if (job.function == s7::kSetupCommunication) {
    if (param_length != 8 || data_length != 0) return Error{"S7 setup communication of the wrong length"};
    // The setup parameters are function, reserved byte, AMQ calling, AMQ called and PDU length, 8
    // bytes in all.
    job.max_amq_calling = be16(params, 2);
    job.max_amq_called = be16(params, 4);
    job.pdu_length = be16(params, 6);
    return job;
  }
  if (job.function == s7::kReadVar || job.function == s7::kWriteVar) return parse_items(job, params, data);
  // Other functions come back with only reference and function filled in.
  return job;
}

Bytes s7_setup_reply(uint16_t reference, uint16_t amq_calling, uint16_t amq_called, uint16_t pdu_length) {
  Bytes out = s7_header(s7::kAckData, reference, 8, 0);
  out.insert(out.end(), {s7::kSetupCommunication, 0});
  put16(out, amq_calling);
  put16(out, amq_called);
  put16(out, pdu_length);
  return out;
}

Bytes s7_read_reply(uint16_t reference, std::span<const S7ReadResult> results) {
  Bytes data;
  for (size_t i = 0; i < results.size(); ++i) {
    const S7ReadResult& r = results[i];
    if (r.return_code != s7::kSuccess) {
      // Failed items carry just the code, zero transport size and zero length, 4 bytes, so they
      // never need padding.
      data.insert(data.end(), {r.return_code, 0, 0, 0});
      continue;
    }
    data.push_back(s7::kSuccess);
    data.push_back(r.real ? s7::kDataReal : s7::kDataBytes);
    // REAL lengths count bytes and other lengths count bits: a single byte gives 8.
    put16(data, static_cast<uint16_t>(r.real ? r.data.size() : r.data.size() * 8));
    data.insert(data.end(), r.data.begin(), r.data.end());
    // Odd data is padded except on the last item, mirroring the parsing rule for write data.
    if (i + 1 < results.size() && r.data.size() % 2 == 1) data.push_back(0);
  }
  // The parameter block is 2 bytes: function and item count. The data length is taken from the
  // finished data.
  Bytes out = s7_header(s7::kAckData, reference, 2, static_cast<uint16_t>(data.size()));
  out.insert(out.end(), {s7::kReadVar, static_cast<uint8_t>(results.size())});
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

Bytes s7_write_reply(uint16_t reference, std::span<const uint8_t> return_codes) {
  // The data block is one return code byte per item.
  Bytes out = s7_header(s7::kAckData, reference, 2, static_cast<uint16_t>(return_codes.size()));
  out.insert(out.end(), {s7::kWriteVar, static_cast<uint8_t>(return_codes.size())});
  out.insert(out.end(), return_codes.begin(), return_codes.end());
  return out;
}

Bytes s7_error_reply(uint16_t reference, uint8_t error_class, uint8_t error_code) {
  Bytes out = s7_header(s7::kAck, reference, 0, 0);
  // The error class and code sit in the last two bytes of the 12-byte acknowledgement header.
  out[kS7AckHeaderSize - 2] = error_class;
  out[kS7AckHeaderSize - 1] = error_code;
  return out;
}

}  // namespace crema::sim
