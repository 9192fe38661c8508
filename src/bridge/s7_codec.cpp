/*
 * Builds and parses S7 frames as byte vectors, with no I/O. Each request is a TPKT header around a
 * COTP body: job adds the S7 job header with its parameter and data lengths, and item gives the
 * address of one data-block byte range. Every reply first goes through parse_ack. It checks the
 * frame shape, the ack-data type, the error pair and the declared lengths, and that the first
 * parameter byte names the function asked for. Only then does the per-function parser read the
 * data. Values are big-endian words handed to the shared word codec in ABCD order.
 */
#include "s7_codec.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <string>

namespace crema::bridge::s7 {
namespace {

constexpr uint8_t kCotpData[] = {0x02, 0xF0, 0x80};
constexpr uint8_t kProtocolId = 0x32;
constexpr uint8_t kJob = 0x01;
constexpr uint8_t kAckData = 0x03;
constexpr uint8_t kFunctionRead = 0x04;
constexpr uint8_t kFunctionWrite = 0x05;
constexpr uint8_t kFunctionSetup = 0xF0;
constexpr uint8_t kAreaDataBlock = 0x84;
constexpr uint8_t kItemOk = 0xFF;
constexpr size_t kAckHeader = 12;  // S7 header of a reply, with error class and code

// Writes the low 16 bits high byte first and drops anything above them, so 0x12345 yields 0x23,
// 0x45.
void put16(Bytes& out, unsigned value) {
  out.push_back(static_cast<uint8_t>(value >> 8));
  out.push_back(static_cast<uint8_t>(value));
}

unsigned get16(std::span<const uint8_t> in, size_t at) {
  return (unsigned{in[at]} << 8) | in[at + 1];
}

// The length counts the 4-byte header as well, so a 3-byte body gives a length of 7.
Bytes with_tpkt(const Bytes& body) {
  Bytes frame{0x03, 0x00};
  put16(frame, static_cast<unsigned>(body.size() + kTpktHeader));
  frame.insert(frame.end(), body.begin(), body.end());
  return frame;
}

Bytes job(uint16_t pdu_ref, const Bytes& params, const Bytes& data) {
  Bytes body(std::begin(kCotpData), std::end(kCotpData));
  body.insert(body.end(), {kProtocolId, kJob, 0x00, 0x00});
  put16(body, pdu_ref);
  put16(body, static_cast<unsigned>(params.size()));
  put16(body, static_cast<unsigned>(data.size()));
  body.insert(body.end(), params.begin(), params.end());
  body.insert(body.end(), data.begin(), data.end());
  return with_tpkt(body);
}

// The ANY pointer of one byte range in a data block.
Bytes item(int db, int start, int length) {
  Bytes out{0x12, 0x0A, 0x10, 0x02};
  // Length counts bytes; put16 keeps only the low 16 bits of both length and db.
  put16(out, static_cast<unsigned>(length));
  put16(out, static_cast<unsigned>(db));
  out.push_back(kAreaDataBlock);
  // The address is in bits over three bytes. Start 10 gives 80, written as 0x00 then 0x0050. Start
  // 9000 gives 72000 = 0x011940, so the top byte is 0x01.
  const unsigned bit_address = static_cast<unsigned>(start) * 8;
  out.push_back(static_cast<uint8_t>(bit_address >> 16));
  put16(out, bit_address & 0xFFFF);
  return out;
}

std::string item_error(uint8_t code) {
  switch (code) {
    case 0x05:
      return "S7: address out of range";
    case 0x06:
      return "S7: data type not supported";
    case 0x0A:
      return "S7: object does not exist";
    default:
      return "S7: item error " + std::to_string(code);
  }
}

struct Reply {
  std::span<const uint8_t> params;
  std::span<const uint8_t> data;
};

Result<Reply> parse_ack(std::span<const uint8_t> frame, uint8_t function) {
  // S7 data starts after the TPKT header and the three COTP bytes, and the second COTP byte must
  // match the one in kCotpData.
  const size_t start = kTpktHeader + sizeof kCotpData;
  if (frame.size() < start + kAckHeader || frame[kTpktHeader + 1] != 0xF0) return Error{"S7: short reply"};
  const auto s7 = frame.subspan(start);
  if (s7[0] != kProtocolId || s7[1] != kAckData) return Error{"S7: unexpected reply"};
  // Bytes 10 and 11 are the error class and code; any nonzero pair fails the whole reply, so
  // 0x81/0x04 reads as "PLC error 129/4".
  if (s7[10] != 0 || s7[11] != 0) {
    return Error{"S7: PLC error " + std::to_string(s7[10]) + "/" + std::to_string(s7[11])};
  }
  const size_t param_len = get16(s7, 6);
  const size_t data_len = get16(s7, 8);
  // The declared lengths must fit in the frame, and at least one parameter byte is needed for the
  // function check; bytes past the declared lengths are ignored.
  if (s7.size() < kAckHeader + param_len + data_len || param_len < 1) return Error{"S7: truncated reply"};
  Reply reply{s7.subspan(kAckHeader, param_len), s7.subspan(kAckHeader + param_len, data_len)};
  if (reply.params[0] != function) return Error{"S7: reply to another function"};
  return reply;
}

}  // namespace

Result<size_t> tpkt_length(std::span<const uint8_t> header) {
  if (header.size() < kTpktHeader || header[0] != 0x03 || header[1] != 0x00)
    return Error{"S7: not a TPKT frame"};
  const size_t length = get16(header, 2);
  // A frame must hold the header plus the three COTP bytes, so a length of 4 fails here and the
  // client never receives a negative remainder.
  if (length < kTpktHeader + 3) return Error{"S7: TPKT length too small"};
  return length;
}

Bytes connect_request(int rack, int slot) {
  // Rack sits above slot: rack 1, slot 3 gives 1*0x20+3 = 0x23.
  const auto remote_tsap = static_cast<uint8_t>(rack * 0x20 + slot);
  return with_tpkt({0x11, 0xE0, 0x00, 0x00, 0x00, 0x01,
                    0x00,                    // CR, destination and source references, class 0
                    0xC0, 0x01, 0x0A,        // TPDU size 1024
                    0xC1, 0x02, 0x01, 0x00,  // calling TSAP: PG
                    0xC2, 0x02, 0x01, remote_tsap});
}

Result<Unit> parse_connect_confirm(std::span<const uint8_t> frame) {
  // Only the upper four bits of the byte after the COTP length byte are checked.
  if (frame.size() < kTpktHeader + 2 || (frame[kTpktHeader + 1] & 0xF0) != 0xD0) {
    return Error{"S7: connection not confirmed"};
  }
  return Unit{};
}

Bytes setup_request(uint16_t pdu_ref, uint16_t pdu_size) {
  Bytes params{kFunctionSetup, 0x00, 0x00, 0x01, 0x00, 0x01};
  put16(params, pdu_size);
  return job(pdu_ref, params, {});
}

Result<uint16_t> parse_setup_response(std::span<const uint8_t> frame) {
  auto reply = parse_ack(frame, kFunctionSetup);
  if (!reply) return reply.error();
  if (reply.value().params.size() < 8) return Error{"S7: short setup reply"};
  // The granted size sits in parameter bytes 6 and 7, so 0x00F0 grants 240.
  return static_cast<uint16_t>(get16(reply.value().params, 6));
}

Bytes read_request(uint16_t pdu_ref, int db, int start, int length) {
  // Function code followed by an item count of one.
  Bytes params{kFunctionRead, 0x01};
  const Bytes any = item(db, start, length);
  params.insert(params.end(), any.begin(), any.end());
  return job(pdu_ref, params, {});
}

Result<Bytes> parse_read_response(std::span<const uint8_t> frame, size_t expected_length) {
  auto reply = parse_ack(frame, kFunctionRead);
  if (!reply) return reply.error();
  const auto data = reply.value().data;
  if (data.size() < 1) return Error{"S7: empty read reply"};
  if (data[0] != kItemOk) return Error{item_error(data[0])};
  if (data.size() < 4) return Error{"S7: short read reply"};
  const uint8_t transport = data[1];
  size_t length = get16(data, 2);
  // Transport sizes 3, 4 and 5 state the length in bits, which is rounded up to bytes, so 0x20
  // bits is 4 bytes. Any other size, such as 9 in the tests, states bytes.
  if (transport == 0x03 || transport == 0x04 || transport == 0x05)
    length = (length + 7) / 8;  // given in bits
  // An item shorter or longer than asked fails rather than being cut or padded; trailing bytes
  // past length are ignored.
  if (length != expected_length || data.size() < 4 + length)
    return Error{"S7: read reply has the wrong length"};
  return Bytes(data.begin() + 4, data.begin() + 4 + static_cast<std::ptrdiff_t>(length));
}

Bytes write_request(uint16_t pdu_ref, int db, int start, std::span<const uint8_t> values) {
  Bytes params{kFunctionWrite, 0x01};
  const Bytes any = item(db, start, static_cast<int>(values.size()));
  params.insert(params.end(), any.begin(), any.end());
  // Item header: a reserved byte, transport size 4 and the length in bits, so 2 bytes give 16.
  Bytes data{0x00, 0x04};
  put16(data, static_cast<unsigned>(values.size() * 8));
  data.insert(data.end(), values.begin(), values.end());
  return job(pdu_ref, params, data);
}

Result<Unit> parse_write_response(std::span<const uint8_t> frame) {
  auto reply = parse_ack(frame, kFunctionWrite);
  if (!reply) return reply.error();
  const auto data = reply.value().data;
  if (data.empty()) return Error{"S7: empty write reply"};
  if (data[0] != kItemOk) return Error{item_error(data[0])};
  return Unit{};
}

size_t value_size(ValueType type) {
  // Two bytes per 16-bit word: the tests expect 4 for Float32 and Int32 and 2 for Int16.
  return 2 * word_count(type);
}

std::optional<double> decode_value(ValueType type, std::span<const uint8_t> raw) {
  std::vector<uint16_t> words;
  // Pairs bytes high-first into words; an odd trailing byte is ignored.
  for (size_t i = 0; i + 1 < raw.size(); i += 2) words.push_back(get16(raw, i));
  return decode_words(type, WordOrder::ABCD, words);
}

Bytes encode_value(ValueType type, double value) {
  Bytes out;
  for (uint16_t word : encode_words(type, WordOrder::ABCD, value)) put16(out, word);
  return out;
}

}  // namespace crema::bridge::s7
