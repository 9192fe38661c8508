/*
 * Encodes and decodes Modbus ASCII frames and cuts slave requests out of a timed character stream.
 * ascii_frame and ascii_decode convert between raw bytes and the colon-and-hexadecimal text, with
 * modbus_lrc as the check byte. AsciiRequestReceiver buffers characters from a colon up to LF.
 * take_frame then decodes that text, checks its LRC and fills a Request. A partial frame is
 * discarded on a new colon, on growing past kMaxFrame, or after max_gap of silence.
 */
#include "ascii_frame.hpp"

namespace crema::sim {
namespace {

constexpr uint8_t kColon = ':';
constexpr uint8_t kCr = '\r';
constexpr uint8_t kLf = '\n';
constexpr size_t kMaxFrame = 513;  // ":" + 2 × 255 + CR LF

int hex_digit(uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

void put_hex(std::vector<uint8_t>& out, uint8_t byte) {
  static constexpr char digits[] = "0123456789ABCDEF";
  out.push_back(static_cast<uint8_t>(digits[byte >> 4]));
  out.push_back(static_cast<uint8_t>(digits[byte & 0x0F]));
}

}  // namespace

// Sums modulo 256 and negates. For 11 03 00 6B 00 03 the sum is 0x82, so the LRC is 0x7E.
uint8_t modbus_lrc(std::span<const uint8_t> bytes) {
  uint8_t sum = 0;
  for (uint8_t b : bytes) sum = static_cast<uint8_t>(sum + b);
  return static_cast<uint8_t>(-sum);
}

std::vector<uint8_t> ascii_frame(std::span<const uint8_t> pdu, bool bad_lrc) {
  std::vector<uint8_t> out{kColon};
  for (uint8_t b : pdu) put_hex(out, b);
  // XOR with 0xFF always changes the check byte, e.g. 0x20 becomes 0xDF.
  put_hex(out, static_cast<uint8_t>(modbus_lrc(pdu) ^ (bad_lrc ? 0xFF : 0x00)));
  out.push_back(kCr);
  out.push_back(kLf);
  return out;
}

std::optional<std::vector<uint8_t>> ascii_decode(std::span<const uint8_t> text) {
  if (text.empty() || text[0] != kColon) return std::nullopt;
  std::vector<uint8_t> bytes;
  size_t i = 1;
  // Pairs are read until CR. A lone digit before CR is paired with CR, which hex_digit refuses, so
  // an odd digit count fails.
  for (; i + 1 < text.size() && text[i] != kCr; i += 2) {
    int high = hex_digit(text[i]);
    int low = hex_digit(text[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    bytes.push_back(static_cast<uint8_t>((high << 4) | low));
  }
  // Text with no CR is refused. Whatever follows CR, the LF included, is not checked.
  if (i >= text.size() || text[i] != kCr) return std::nullopt;
  return bytes;
}

std::vector<Request> AsciiRequestReceiver::feed(std::span<const uint8_t> bytes, WireClock::time_point at) {
  std::vector<Request> complete;
  // The gap is checked once per call, against that call's time. This reset is not counted in
  // dropped_.
  if (!buffer_.empty() && at - last_at_ > max_gap) reset();
  for (uint8_t byte : bytes) {
    // A colon always starts a new frame, whatever came before it.
    if (byte == kColon) {
      if (!buffer_.empty()) ++dropped_;
      buffer_.clear();
      first_at_ = at;
    }
    // Bytes outside a frame, such as noise before the first colon, are skipped.
    if (buffer_.empty() && byte != kColon) continue;
    last_at_ = at;
    buffer_.push_back(byte);
    if (byte == kLf) {
      if (auto request = take_frame()) complete.push_back(std::move(*request));
    } else if (buffer_.size() > kMaxFrame) {
      buffer_.clear();
      ++dropped_;
    }
  }
  return complete;
}

std::optional<Request> AsciiRequestReceiver::take_frame() {
  std::vector<uint8_t> text = std::move(buffer_);
  // A moved-from vector is valid but unspecified, so it is cleared to start the next frame empty.
  buffer_.clear();
  auto bytes = ascii_decode(text);
  // Three bytes are the fewest that hold a slave, a function code and the LRC. The LRC covers
  // every decoded byte except the last one.
  if (!bytes || bytes->size() < 3 ||
      modbus_lrc(std::span(*bytes).first(bytes->size() - 1)) != bytes->back()) {
    ++dropped_;
    return std::nullopt;
  }
  Request r;
  r.slave = (*bytes)[0];
  r.function_code = (*bytes)[1];
  // Only a seven-byte frame (slave, function, address, count, LRC) gives an address and count,
  // read big-endian. For example, 04 03 47 00 00 01 B1 gives address 0x4700 = 18176 and count 1.
  // Other lengths keep Request's defaults.
  if (bytes->size() == 7) {
    r.address = static_cast<uint16_t>(((*bytes)[2] << 8) | (*bytes)[3]);
    r.count = static_cast<uint16_t>(((*bytes)[4] << 8) | (*bytes)[5]);
  }
  r.bytes = std::move(text);
  r.first_byte_at = first_at_;
  r.last_byte_at = last_at_;
  return r;
}

std::optional<Request> AsciiRequestReceiver::expire(WireClock::time_point now) {
  // This drops the frame at exactly max_gap, while feed resets only past it. ASCII requests end
  // only on LF, so this never returns a request.
  if (!buffer_.empty() && now - last_at_ >= max_gap) {
    buffer_.clear();
    ++dropped_;
  }
  return std::nullopt;
}

std::optional<WireClock::time_point> AsciiRequestReceiver::silence_deadline() const {
  if (buffer_.empty()) return std::nullopt;
  return last_at_ + max_gap;
}

}  // namespace crema::sim
