// Command-line options of `roaster-sim rtu`.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "register_map.hpp"
#include "responder.hpp"
#include "result.hpp"
#include "wire_timing.hpp"

namespace crema::sim {

struct RtuOptions {
  std::optional<std::string> link;
  LineSettings line;
  // Which line settings the command line named; a catalogue model supplies the others.
  bool baud_given = false;
  bool parity_given = false;
  bool data_bits_given = false;
  std::optional<Framing> framing;  // else the catalogue model's, else RTU
  uint32_t turnaround_ms = 5;
  std::optional<uint8_t> slave;  // else the map's
  std::optional<std::string> map_path;
  std::optional<std::string> catalog_path;  // else the catalogue the build was made from
  std::optional<std::string> brand;
  std::optional<std::string> model;
  std::optional<WordOrder> word_order;
  double charge_after_s = 30;
  double time_scale = 1;
  bool verbose = false;  // one log line per request
};

// The arguments after "rtu".
Result<RtuOptions> parse_rtu_options(std::span<const std::string_view> args);

inline constexpr std::string_view kUsage =
    "usage: roaster-sim rtu [--link PATH] [--baud N] [--parity none|even|odd] [--data-bits 7|8]\n"
    "                       [--framing rtu|ascii] [--turnaround-ms N] [--slave N] [--map FILE.json]\n"
    "                       [--brand NAME --model KEY [--catalog FILE.json] [--word-order "
    "ABCD|CDAB|BADC|DCBA]]\n"
    "                       [--charge-after S] [--time-scale X] [--verbose]";

}  // namespace crema::sim
