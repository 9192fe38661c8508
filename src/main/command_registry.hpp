// The one table of named commands the page may invoke: each command's argument signature, the thread it runs
// on, and its handler. Arguments are checked against the signature before a handler ever sees them.
#pragma once

#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "reply.hpp"
#include "result.hpp"

namespace crema::host {

enum class ArgType { text, boolean, u8, u16, u32, u64, bytes, list, object };

struct ArgSpec {
  std::string key;  // camelCase, as the page sends it
  ArgType type;
  bool required = true;  // an optional argument may be absent or null
};

// Where a command runs. Every reply goes back through the main loop, whatever the lane.
enum class Lane {
  command_thread,  // one thread, calls in arrival order (backups, files, host services)
  serial_line,     // one thread for the serial exchanges, in arrival order: never behind a slow backup
  worker_pool,     // connect_serial / disconnect_serial
  main_thread,     // dialogs and other toolkit calls
};

using Handler = std::function<void(const nlohmann::json& args, Reply reply)>;

struct Command {
  std::string name;
  std::vector<ArgSpec> args;
  Lane lane = Lane::command_thread;
  Handler run;
};

// Adapts a handler that completes within the call.
Handler sync_handler(std::function<Result<nlohmann::json>(const nlohmann::json& args)> body);

class CommandRegistry {
 public:
  void add(Command command);
  const Command* find(std::string_view name) const;
  std::vector<std::string> names() const;

 private:
  std::map<std::string, Command, std::less<>> commands_;
};

// Missing, mistyped or out-of-range arguments, as the text the page receives, e.g.
// "invalid args `baudRate` for command `connect_serial`: missing required key baudRate".
Result<Unit> check_args(const Command& command, const nlohmann::json& args);

}  // namespace crema::host
