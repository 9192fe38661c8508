/*
 * Parses an envelope and answers through the sink at once if the envelope is malformed, names an
 * unknown command or fails the argument check. Otherwise it wraps the sink in a Reply and posts
 * the handler to the runner of the command's lane. Exceptions from the handler become rejections
 * naming the command.
 */
#include "command_dispatcher.hpp"

#include <exception>

namespace crema::host {

using nlohmann::json;

CommandDispatcher::CommandDispatcher(const CommandRegistry& registry, Lanes lanes)
    : registry_(registry), lanes_(std::move(lanes)) {}

// Lane::command_thread and any value not listed both fall to the command-thread runner.
const CommandDispatcher::Runner& CommandDispatcher::runner_for(Lane lane) const {
  switch (lane) {
    case Lane::serial_line:
      return lanes_.serial_line;
    case Lane::worker_pool:
      return lanes_.worker_pool;
    case Lane::main_thread:
      return lanes_.main_thread;
    default:
      return lanes_.command_thread;
  }
}

void CommandDispatcher::dispatch(std::string_view envelope, ReplySink sink) const {
  // With exceptions off, unparseable text yields a discarded value. That is not an object, so it
  // gets the invalid-message answer.
  const json message = json::parse(envelope, nullptr, /*allow_exceptions=*/false);
  if (!message.is_object() || !message.contains("cmd") || !message["cmd"].is_string()) {
    sink(Error{"invalid message: expected {cmd, args}"});
    return;
  }
  const std::string name = message["cmd"].get<std::string>();
  const Command* command = registry_.find(name);
  if (command == nullptr) {
    sink(Error{"command " + name + " not found"});
    return;
  }
  // A missing args key becomes null, which check_args accepts. It is replaced by {} before the
  // handler sees it.
  json args = message.value("args", json());
  if (auto checked = check_args(*command, args); !checked) {
    sink(checked.error());
    return;
  }
  if (args.is_null()) args = json::object();
  Reply reply(name, std::move(sink));
  // command points into the registry's map, so the registry must outlive every queued job. args is
  // moved into the job and reply is copied in.
  runner_for(command->lane)([command, args = std::move(args), reply] {
    try {
      command->run(args, reply);
    } catch (const std::exception& e) {
      reply.reject("command " + command->name + " failed: " + e.what());
    } catch (...) {
      reply.reject("command " + command->name + " failed");
    }
  });
}

}  // namespace crema::host
