/*
 * Gives the dispatcher runners that post jobs to this object's command-thread, serial-line and
 * worker-pool queues, and passes the main-thread runner through unchanged.
 */
#include "command_lanes.hpp"

namespace crema::host {

CommandLanes::CommandLanes(CommandDispatcher::Runner main_thread) : main_thread_(std::move(main_thread)) {}

CommandDispatcher::Lanes CommandLanes::runners() {
  return {[this](auto job) { command_thread_.post(std::move(job)); },
          [this](auto job) { serial_line_.post(std::move(job)); },
          [this](auto job) { worker_pool_.post(std::move(job)); }, main_thread_};
}

}  // namespace crema::host
