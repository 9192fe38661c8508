/*
 * Splits a ';'-separated list into port entries: "a=X;b" gives a with product X and b with an
 * empty product.
 */
#include "test_ports.hpp"

namespace crema::host {

std::vector<serial::PortInfo> parse_test_ports(const std::string& list) {
  std::vector<serial::PortInfo> ports;
  size_t start = 0;
  // Using <= lets the item after the last ';' be read; empty items add nothing.
  while (start <= list.size()) {
    size_t end = list.find(';', start);
    if (end == std::string::npos) end = list.size();
    const std::string item = list.substr(start, end - start);
    const size_t eq = item.find('=');
    const std::string path = item.substr(0, eq);
    if (!path.empty()) ports.push_back({path, true, eq == std::string::npos ? "" : item.substr(eq + 1)});
    start = end + 1;
  }
  return ports;
}

}  // namespace crema::host
