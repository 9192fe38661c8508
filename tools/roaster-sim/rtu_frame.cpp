/*
 * Splits an RTU byte stream into requests and builds reply frames. RequestReceiver gathers bytes
 * in buffer_ and hands out a request as soon as a known-length frame is whole with a good CRC.
 * Frames of any other length wait for silence, which the caller detects by calling expire() after
 * silence_deadline(). dropped_ counts every discarded buffer.
 */
#include "rtu_frame.hpp"

#include "modbus_crc.hpp"

namespace crema::sim {
namespace {

constexpr size_t kMaxFrame = 256;  // the largest RTU frame; anything longer is noise

uint16_t be16(std::span<const uint8_t> bytes, size_t at) {
  return static_cast<uint16_t>((bytes[at] << 8) | bytes[at + 1]);
}

}  // namespace

// Gives the length of a whole request, CRC included, when the function code fixes it. For 15 and
// 16 it is 7 header bytes, the byte count in head[6] and 2 CRC bytes, so a head[6] of 4 gives 13.
// Other codes give nullopt and are left to silence.
std::optional<size_t> request_length(std::span<const uint8_t> head) {
  if (head.size() < 2) return std::nullopt;
  switch (head[1]) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
    case 8:
      return 8;
    case 7:
    case 11:
    case 12:
    case 17:
      return 4;
    case 15:
    case 16:
      if (head.size() < 7) return std::nullopt;
      return 9 + size_t{head[6]};
    default:
      return std::nullopt;
  }
}

std::vector<Request> RequestReceiver::feed(std::span<const uint8_t> bytes, WireClock::time_point at) {
  std::vector<Request> complete;
  // A gap longer than silence_ since the last byte ends any partial frame, which is discarded
  // before the new bytes start another.
  if (!buffer_.empty() && at - last_at_ > silence_) drop();
  for (uint8_t byte : bytes) {
    if (buffer_.empty()) first_at_ = at;
    last_at_ = at;
    buffer_.push_back(byte);
    if (auto request = take_if_complete()) complete.push_back(std::move(*request));
  }
  return complete;
}

std::optional<Request> RequestReceiver::take_if_complete() {
  auto length = request_length(buffer_);
  if (!length) {
    if (buffer_.size() >= kMaxFrame) drop();
    return std::nullopt;
  }
  if (buffer_.size() < *length) return std::nullopt;
  if (!modbus_crc_ok(buffer_)) {
    drop();
    return std::nullopt;
  }
  return make_request();
}

std::optional<Request> RequestReceiver::expire(WireClock::time_point now) {
  if (buffer_.empty() || now - last_at_ < silence_) return std::nullopt;
  // Unknown function codes are accepted only once silence ends them, and only with at least slave,
  // function and two CRC bytes and a matching CRC.
  if (!request_length(buffer_) && buffer_.size() >= 4 && modbus_crc_ok(buffer_)) return make_request();
  drop();
  return std::nullopt;
}

std::optional<WireClock::time_point> RequestReceiver::silence_deadline() const {
  if (buffer_.empty()) return std::nullopt;
  return last_at_ + silence_;
}

Request RequestReceiver::make_request() {
  Request r;
  r.bytes = std::move(buffer_);
  buffer_.clear();
  r.slave = r.bytes[0];
  r.function_code = r.bytes[1];
  // Only eight-byte requests carry an address and count; other requests leave those fields
  // untouched.
  if (r.bytes.size() == 8) {
    r.address = be16(r.bytes, 2);
    r.count = be16(r.bytes, 4);
  }
  r.first_byte_at = first_at_;
  r.last_byte_at = last_at_;
  return r;
}

void RequestReceiver::drop() {
  buffer_.clear();
  ++dropped_;
}

std::vector<uint8_t> read_pdu(uint8_t slave, uint8_t function_code, std::span<const uint16_t> words) {
  std::vector<uint8_t> pdu{slave, function_code, static_cast<uint8_t>(words.size() * 2)};
  for (uint16_t w : words) {
    pdu.push_back(static_cast<uint8_t>(w >> 8));
    pdu.push_back(static_cast<uint8_t>(w & 0xFF));
  }
  return pdu;
}

std::vector<uint8_t> exception_pdu(uint8_t slave, uint8_t function_code, uint8_t code) {
  return {slave, static_cast<uint8_t>(function_code | 0x80), code};
}

std::vector<uint8_t> rtu_frame(std::vector<uint8_t> pdu, bool bad_crc) {
  append_modbus_crc(pdu);
  // Inverting the last byte guarantees the CRC no longer matches.
  if (bad_crc) pdu.back() ^= 0xFF;
  return pdu;
}

std::vector<uint8_t> read_reply(uint8_t slave, uint8_t function_code, std::span<const uint16_t> words) {
  return rtu_frame(read_pdu(slave, function_code, words));
}

std::vector<uint8_t> exception_reply(uint8_t slave, uint8_t function_code, uint8_t code) {
  return rtu_frame(exception_pdu(slave, function_code, code));
}

}  // namespace crema::sim
