// Automation-mode only: CREMA_TEST_SERIAL_PORTS="path=Product;path2=" presents ptys as USB ports.
#pragma once

#include <string>
#include <vector>

#include "port_lister.hpp"

namespace crema::host {

// Each ';'-separated item is a USB port: its path, and after '=' the product string (may be empty).
std::vector<serial::PortInfo> parse_test_ports(const std::string& list);

}  // namespace crema::host
