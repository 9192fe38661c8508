// Command-line options of crema-bridge. None are needed: the defaults are what the page expects.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "result.hpp"

namespace crema::bridge {

struct Options {
  std::string address = "127.0.0.1";
  int port = 8765;                           // 0 picks a free port
  int status_port = 3030;                    // 0 picks a free port; -1 turns the status page off
  std::vector<std::string> allowed_origins;  // --web-site and --allow-origin
  std::chrono::milliseconds poll_interval{500};
  std::chrono::milliseconds io_timeout{1500};
  std::chrono::milliseconds connect_timeout{3000};
  std::chrono::milliseconds retry{2000};
  bool help = false;
};

Result<Options> parse_options(const std::vector<std::string>& args);

extern const char kUsage[];

}  // namespace crema::bridge
