// Command-line options of `roaster-sim rtu`.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "result.hpp"
#include "wire_timing.hpp"

namespace crema::sim {

struct RtuOptions {
  std::optional<std::string> link;
  LineSettings line;
  uint32_t turnaround_ms = 5;
  std::optional<uint8_t> slave;  // else the map's
  std::optional<std::string> map_path;
  double charge_after_s = 30;
  double time_scale = 1;
  bool verbose = false;  // one log line per request
};

// The arguments after "rtu".
Result<RtuOptions> parse_rtu_options(std::span<const std::string_view> args);

inline constexpr std::string_view kUsage =
    "usage: roaster-sim rtu [--link PATH] [--baud N] [--parity none|even|odd] [--turnaround-ms N] [--slave "
    "N]\n"
    "                       [--map FILE.json] [--charge-after S] [--time-scale X] [--verbose]";

}  // namespace crema::sim
