/*
 * Turns the page's text settings into line settings. A description loses everything from " (" on;
 * for example "/dev/ttyUSB0 (X)" becomes "/dev/ttyUSB0". Connect parity ignores case, probe parity
 * needs "Odd" or "Even" exactly, and anything else means none. Stop bits are one only for 1, data
 * bits seven only for 7.
 */
#include "line_settings.hpp"

#include <algorithm>
#include <cctype>

namespace crema::serial {

std::string port_name_from_description(const std::string& description) {
  return description.substr(0, description.find(" ("));
}

Parity parity_for_connect(const std::string& text) {
  std::string lower = text;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (lower == "odd") return Parity::odd;
  if (lower == "even") return Parity::even;
  return Parity::none;
}

Parity parity_for_probe(const std::string& text) {
  if (text == "Odd") return Parity::odd;
  if (text == "Even") return Parity::even;
  return Parity::none;
}

StopBits stop_bits_from(uint8_t value) {
  return value == 1 ? StopBits::one : StopBits::two;
}

DataBits data_bits_from(uint8_t value) {
  return value == 7 ? DataBits::seven : DataBits::eight;
}

}  // namespace crema::serial
