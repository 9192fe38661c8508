// Modbus RTU framing on the slave side: cutting requests out of the incoming byte stream (known lengths, CRC,
// 3.5-character silence) and building read and exception replies. Timing of the wire is in wire_timing.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace crema::sim {

using WireClock = std::chrono::steady_clock;

struct Request {
  std::vector<uint8_t> bytes;  // the whole frame, CRC included
  uint8_t slave = 0;
  uint8_t function_code = 0;
  uint16_t address = 0;  // for the 8-byte request layout (function codes 1–6)
  uint16_t count = 0;
  WireClock::time_point first_byte_at;
  WireClock::time_point last_byte_at;
};

// Cuts requests out of the bytes coming off the line; one implementation per framing.
class FrameReceiver {
 public:
  virtual ~FrameReceiver() = default;
  // Bytes as they came off the line at `at`; returns the requests they complete, in order.
  virtual std::vector<Request> feed(std::span<const uint8_t> bytes, WireClock::time_point at) = 0;
  // What the line's silence decides: a frame that ends here, or a partial one dropped.
  virtual std::optional<Request> expire(WireClock::time_point now) = 0;
  virtual std::optional<WireClock::time_point> silence_deadline() const = 0;
  virtual void reset() = 0;
};

class RequestReceiver : public FrameReceiver {
 public:
  explicit RequestReceiver(WireClock::duration silence) : silence_(silence) {}

  // A partial frame older than the silence is dropped first, a frame of known length with a bad CRC is
  // dropped whole.
  std::vector<Request> feed(std::span<const uint8_t> bytes, WireClock::time_point at) override;
  // Once the line has been silent long enough, a frame of a function code whose length is not known here
  // ends; it counts when its CRC is good. Partial frames of known length are dropped.
  std::optional<Request> expire(WireClock::time_point now) override;
  std::optional<WireClock::time_point> silence_deadline() const override;

  size_t dropped_frames() const { return dropped_; }
  void reset() override { buffer_.clear(); }

 private:
  std::optional<Request> take_if_complete();
  Request make_request();
  void drop();

  WireClock::duration silence_;
  std::vector<uint8_t> buffer_;
  WireClock::time_point first_at_;
  WireClock::time_point last_at_;
  size_t dropped_ = 0;
};

// Length of the request frame whose first bytes are given, when the function code fixes it and enough is
// known.
std::optional<size_t> request_length(std::span<const uint8_t> head);

// Replies without their check bytes: slave, function code, then the byte count and data, or the exception
// code.
std::vector<uint8_t> read_pdu(uint8_t slave, uint8_t function_code, std::span<const uint16_t> words);
std::vector<uint8_t> exception_pdu(uint8_t slave, uint8_t function_code, uint8_t code);
// The RTU frame of a reply: the CRC appended low byte first, corrupted on request.
std::vector<uint8_t> rtu_frame(std::vector<uint8_t> pdu, bool bad_crc = false);

std::vector<uint8_t> read_reply(uint8_t slave, uint8_t function_code, std::span<const uint16_t> words);
std::vector<uint8_t> exception_reply(uint8_t slave, uint8_t function_code, uint8_t code);

}  // namespace crema::sim
