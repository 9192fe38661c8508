// Modbus ASCII framing on the slave side: a request is ":" and hexadecimal pairs up to CR LF, checked by its
// LRC; a reply is built the same way. Controllers that speak it (Delta DTA/DTK and their kin) accept gaps of
// up to a second inside a frame, so no 3.5-character silence applies here.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "rtu_frame.hpp"

namespace crema::sim {

// Two's complement of the byte sum.
uint8_t modbus_lrc(std::span<const uint8_t> bytes);

// ":", the pdu and its LRC as upper-case hexadecimal, CR LF. bad_lrc corrupts the LRC.
std::vector<uint8_t> ascii_frame(std::span<const uint8_t> pdu, bool bad_lrc = false);

// The bytes of ":"-framed hexadecimal text up to its end; nothing when a pair is not hexadecimal.
std::optional<std::vector<uint8_t>> ascii_decode(std::span<const uint8_t> text);

class AsciiRequestReceiver : public FrameReceiver {
 public:
  static constexpr std::chrono::seconds max_gap{1};

  // Request.bytes holds the characters as they came (the wire time of a reply depends on them); slave,
  // function code, address and count come from the decoded frame. Frames with a bad LRC are dropped.
  std::vector<Request> feed(std::span<const uint8_t> bytes, WireClock::time_point at) override;
  std::optional<Request> expire(WireClock::time_point now) override;
  std::optional<WireClock::time_point> silence_deadline() const override;
  void reset() override { buffer_.clear(); }

  size_t dropped_frames() const { return dropped_; }

 private:
  std::optional<Request> take_frame();

  std::vector<uint8_t> buffer_;
  WireClock::time_point first_at_;
  WireClock::time_point last_at_;
  size_t dropped_ = 0;
};

}  // namespace crema::sim
