/*
 * Handles operator commands for a TCP server: it splits the first word from its argument, answers
 * the socket actions (refuse, stall, reset) itself as SocketAction values, lists writes, and
 * refuses faults that only make sense on a serial line. Everything else is passed to run_command,
 * with quit turned into a socket action, and a successful release also clears the writes the
 * service recorded.
 */
#include "tcp_commands.hpp"

#include <algorithm>
#include <iterator>

#include "commands.hpp"

namespace crema::sim {
namespace {

// Line faults that have no meaning on a TCP stream.
constexpr std::string_view kSerialOnly[] = {"badcrc", "wrongid", "bytecount", "unplug", "replug"};

// Returns a view into line, so rest_of can locate what follows it by pointer arithmetic.
std::string_view first_word(std::string_view line) {
  size_t start = line.find_first_not_of(" \t\r");
  if (start == std::string_view::npos) return {};
  size_t end = line.find_first_of(" \t\r", start);
  return line.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
}

// word must be a view inside line, as first_word returns; the argument is what follows it, trimmed
// at both ends, or empty.
std::string_view rest_of(std::string_view line, std::string_view word) {
  std::string_view rest = line.substr(word.data() + word.size() - line.data());
  size_t start = rest.find_first_not_of(" \t\r");
  if (start == std::string_view::npos) return {};
  size_t end = rest.find_last_not_of(" \t\r");
  return rest.substr(start, end - start + 1);
}

// Only exactly "on" or "off" are accepted; an empty or other argument gets a usage error and no
// action.
TcpCommandOutcome switch_command(std::string_view name, std::string_view argument, SocketAction on,
                                 SocketAction off) {
  if (argument == "on") return {{}, on};
  if (argument == "off") return {{}, off};
  return {{"ERR usage: " + std::string(name) + " on|off"}};
}

}  // namespace

TcpCommandOutcome run_tcp_command(std::string_view line, Faults& faults, RoastModel& model,
                                  TcpService& service) {
  std::string_view name = first_word(line);
  if (name.empty()) return {{"ERR empty command"}};
  std::string_view argument = rest_of(line, name);
  if (name == "refuse") return switch_command(name, argument, SocketAction::refuse, SocketAction::listen);
  if (name == "stall") return switch_command(name, argument, SocketAction::stall, SocketAction::unstall);
  bool bare = argument.empty();
  if (name == "reset")
    return bare ? TcpCommandOutcome{{}, SocketAction::reset}
                : TcpCommandOutcome{{"ERR reset takes no argument"}};
  if (name == "writes") {
    if (!bare) return {{"ERR writes takes no argument"}};
    TcpCommandOutcome out{service.writes()};
    out.lines.push_back("OK");
    return out;
  }
  // exception is refused only for protocols whose service reports no exceptions; S7 always reports
  // none.
  if (std::find(std::begin(kSerialOnly), std::end(kSerialOnly), name) != std::end(kSerialOnly) ||
      (name == "exception" && !service.has_exceptions())) {
    return {{"ERR " + std::string(name) + " does not apply to " + std::string(service.protocol_name())}};
  }
  // The whole line, not just the argument, goes to run_command, which parses it again.
  CommandOutcome outcome = run_command(line, faults, model);
  if (outcome.action == TransportAction::quit) return {{}, SocketAction::quit};
  // Writes are forgotten only when release succeeded, which is when its answer is exactly OK.
  if (name == "release" && outcome.lines == std::vector<std::string>{"OK"}) service.clear_writes();
  return {std::move(outcome.lines)};
}

}  // namespace crema::sim
