// The operator's line commands on stdin (fault switches, pinned values, charge, transport actions). Pure: the
// server carries out unplug/replug/quit, which only it can judge, and answers those itself.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "faults.hpp"
#include "roast_model.hpp"

namespace crema::sim {

enum class TransportAction { none, unplug, replug, quit };

struct CommandOutcome {
  std::vector<std::string> lines;  // "OK", "ERR <why>", or "BT <v> ET <v>" then "OK"
  TransportAction action = TransportAction::none;
};

CommandOutcome run_command(std::string_view line, Faults& faults, RoastModel& model);

}  // namespace crema::sim
