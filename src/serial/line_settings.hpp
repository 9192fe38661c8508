// Line settings of a serial port and how the commands' loosely typed arguments map onto them. The two
// commands read parity differently on purpose: connecting is forgiving about case, the roaster probe is not.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace crema::serial {

enum class Parity { none, odd, even };
enum class DataBits { seven, eight };
enum class StopBits { one, two };

struct LineSettings {
  uint32_t baud_rate = 9600;
  Parity parity = Parity::none;
  DataBits data_bits = DataBits::eight;
  StopBits stop_bits = StopBits::one;
  std::chrono::milliseconds timeout{1000};  // for writes; reads take their own wait
};

// The port name inside a description text: everything before the first " (".
std::string port_name_from_description(const std::string& description);

// "odd"/"even" in any case; anything else is none.
Parity parity_for_connect(const std::string& text);

// Only exactly "Odd" and "Even"; anything else (also "even") is none.
Parity parity_for_probe(const std::string& text);

// 1 is one stop bit, any other value two.
StopBits stop_bits_from(uint8_t value);

// 7 is seven data bits, any other value eight.
DataBits data_bits_from(uint8_t value);

}  // namespace crema::serial
