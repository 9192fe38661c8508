// The threads behind the dispatcher's lanes, as the program runs them: one command thread, one serial line,
// a worker pool of two. The main thread's runner comes from the window side.
#pragma once

#include "command_dispatcher.hpp"
#include "task_queue.hpp"

namespace crema::host {

class CommandLanes {
 public:
  explicit CommandLanes(CommandDispatcher::Runner main_thread);
  CommandLanes(const CommandLanes&) = delete;
  CommandLanes& operator=(const CommandLanes&) = delete;

  // The runners post to this object's threads: it must outlive the dispatcher given them.
  CommandDispatcher::Lanes runners();

 private:
  CommandDispatcher::Runner main_thread_;
  TaskQueue command_thread_{1};
  TaskQueue serial_line_{1};
  TaskQueue worker_pool_{2};
};

}  // namespace crema::host
