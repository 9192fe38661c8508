/*
 * Cuts MBAP frames out of a TCP byte stream and builds reply frames. feed appends to buffer_,
 * takes every complete frame from the front and keeps the unfinished tail for the next call;
 * mbap_frame puts the header in front of a reply.
 */
#include "mbap_frame.hpp"

namespace crema::sim {
namespace {

// Big-endian, as every MBAP field is.
uint16_t be16(const uint8_t* p) {
  return static_cast<uint16_t>((p[0] << 8) | p[1]);
}

}  // namespace

Result<std::vector<MbapFrame>> MbapReceiver::feed(std::span<const uint8_t> bytes) {
  buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
  std::vector<MbapFrame> frames;
  size_t at = 0;
  while (buffer_.size() - at >= kMbapHeaderSize) {
    const uint8_t* head = buffer_.data() + at;
    uint16_t protocol = be16(head + 2);
    uint16_t length = be16(head + 4);
    if (protocol != 0) return Error{"MBAP protocol id " + std::to_string(protocol) + " is not Modbus"};
    // At least the unit id and a function code.
    if (length < 2 || length > kMbapMaxLength) return Error{"MBAP length " + std::to_string(length)};
    // The length counts from the unit id, the seventh byte, so a frame spans 6 + length bytes:
    // length 6 gives 12.
    size_t total = 6 + size_t{length};
    if (buffer_.size() - at < total) break;
    frames.push_back({.transaction = be16(head),
                      .unit = head[6],
                      .pdu = std::vector<uint8_t>(head + kMbapHeaderSize, head + total)});
    at += total;
  }
  // Only whole frames are erased; a partial frame stays at the front for the next feed.
  buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(at));
  return frames;
}

std::vector<uint8_t> mbap_frame(uint16_t transaction, std::span<const uint8_t> unit_and_pdu) {
  // The cast keeps only the low 16 bits of the span's size.
  auto length = static_cast<uint16_t>(unit_and_pdu.size());
  std::vector<uint8_t> frame{static_cast<uint8_t>(transaction >> 8), static_cast<uint8_t>(transaction), 0, 0,
                             static_cast<uint8_t>(length >> 8),      static_cast<uint8_t>(length)};
  frame.insert(frame.end(), unit_and_pdu.begin(), unit_and_pdu.end());
  return frame;
}

}  // namespace crema::sim
