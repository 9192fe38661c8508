// Serial-line timing the simulator imitates on a pty, which would otherwise deliver everything at once: how
// long a byte takes at the configured baud rate, the inter-frame silence, and when each reply byte is due.
#pragma once

#include <cstdint>
#include <vector>

#include "faults.hpp"
#include "rtu_frame.hpp"

namespace crema::sim {

enum class Parity { none, even, odd };

struct LineSettings {
  uint32_t baud = 9600;
  Parity parity = Parity::none;
  uint8_t data_bits = 8;  // 7 on some Modbus ASCII controllers
};

// Start, the data bits, the parity bit if any, one stop bit.
WireClock::duration byte_time(const LineSettings& line);
// 3.5 characters, but a fixed 1.75 ms above 19200 baud as Modbus prescribes.
WireClock::duration frame_silence(const LineSettings& line);
// When the reply's first bit may go out: the request fully on the wire, then the turnaround.
WireClock::time_point reply_start(const Request& request, WireClock::duration byte,
                                  WireClock::duration turnaround);
// The moment each byte has fully arrived at the other end.
std::vector<WireClock::time_point> byte_deadlines(const Transmission& reply, WireClock::time_point start,
                                                  WireClock::duration byte);

}  // namespace crema::sim
