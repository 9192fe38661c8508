#include "wire_timing.hpp"

#include <algorithm>

namespace crema::sim {

WireClock::duration byte_time(const LineSettings& line) {
  int bits = 2 + static_cast<int>(line.data_bits) + (line.parity == Parity::none ? 0 : 1);
  std::chrono::nanoseconds ns{int64_t{bits} * 1'000'000'000 / line.baud};
  return std::chrono::duration_cast<WireClock::duration>(ns);
}

WireClock::duration frame_silence(const LineSettings& line) {
  if (line.baud > 19200) return std::chrono::microseconds{1750};
  return byte_time(line) * 7 / 2;
}

WireClock::time_point reply_start(const Request& request, WireClock::duration byte,
                                  WireClock::duration turnaround) {
  // The pty hands the request over at once; on a wire its last byte lands only after all of it was sent,
  // unless the sender itself was slower than the line.
  auto on_wire = request.first_byte_at + byte * static_cast<int64_t>(request.bytes.size());
  return std::max(on_wire, request.last_byte_at) + turnaround;
}

std::vector<WireClock::time_point> byte_deadlines(const Transmission& reply, WireClock::time_point start,
                                                  WireClock::duration byte) {
  std::vector<WireClock::time_point> due;
  due.reserve(reply.bytes.size());
  for (size_t i = 0; i < reply.bytes.size(); ++i) {
    auto at = start + reply.delay + byte * static_cast<int64_t>(i + 1);
    if (reply.split_at != 0 && i >= reply.split_at) at += reply.gap;
    due.push_back(at);
  }
  return due;
}

}  // namespace crema::sim
