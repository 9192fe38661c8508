// Runs an I/O context until it is stopped, surviving handlers that throw: each throw is logged as one line and
// the loop goes on, so one bad request never ends the process for every other client.
#pragma once

#include <exception>
#include <string>

namespace crema {

template <typename IoContext, typename Log>
void run_io(IoContext& io, Log log) {
  while (true) {
    try {
      io.run();
      return;
    } catch (const std::exception& e) {
      log(std::string("a handler failed: ") + e.what());
    } catch (...) {
      log("a handler failed");
    }
  }
}

}  // namespace crema
