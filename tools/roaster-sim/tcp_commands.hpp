// The operator's stdin commands over TCP: the shared ones of run_command (faults that make sense on a
// stream, pinned values, charge, quit) plus the socket actions, which only the server can carry out.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "faults.hpp"
#include "roast_model.hpp"
#include "tcp_service.hpp"

namespace crema::sim {

enum class SocketAction { none, refuse, listen, stall, unstall, reset, quit };

struct TcpCommandOutcome {
  std::vector<std::string> lines;  // empty when the action's own result decides the answer
  SocketAction action = SocketAction::none;
};

TcpCommandOutcome run_tcp_command(std::string_view line, Faults& faults, RoastModel& model,
                                  TcpService& service);

}  // namespace crema::sim
