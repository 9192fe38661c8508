// The bridge's log lines: one tagged line per stage boundary on standard error.
#pragma once

#include <iostream>
#include <string_view>

namespace crema::bridge {

inline void log_line(std::string_view text) {
  std::cerr << "[CremaBridge] " << text << std::endl;
}

}  // namespace crema::bridge
