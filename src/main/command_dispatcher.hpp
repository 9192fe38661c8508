// Takes one page call as JSON text ({"cmd": name, "args": {...}}), checks it against the registry and runs it
// on the command's lane. Every call is answered exactly once through the sink, whatever happens.
#pragma once

#include <functional>
#include <string_view>

#include "command_registry.hpp"
#include "reply.hpp"

namespace crema::host {

class CommandDispatcher {
 public:
  using Runner = std::function<void(std::function<void()> job)>;
  struct Lanes {
    Runner command_thread;
    Runner serial_line;
    Runner worker_pool;
    Runner main_thread;
  };

  CommandDispatcher(const CommandRegistry& registry, Lanes lanes);

  void dispatch(std::string_view envelope, ReplySink sink) const;

 private:
  const Runner& runner_for(Lane lane) const;

  const CommandRegistry& registry_;
  Lanes lanes_;
};

}  // namespace crema::host
