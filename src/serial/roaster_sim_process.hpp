// Test support: the simulated roaster (tools/roaster-sim) in RTU mode, driven through its stdin command
// lines. Its path comes from CREMA_ROASTER_SIM, set by the test registration when the simulator is part of
// the build.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "child_process.hpp"

namespace crema::serial::testing {

class RoasterSim {
 public:
  // The simulator's path, or nullopt when this build has none.
  static std::optional<std::string> executable();

  // Starts `roaster-sim rtu <args>` and waits for its "PTY <path>" line; throws when it does not come.
  RoasterSim(const std::string& executable, const std::vector<std::string>& args);
  ~RoasterSim();

  const std::string& path() const { return path_; }

  // Sends one command line and waits for its "OK"; answers the lines printed before it. Throws without an OK.
  std::vector<std::string> command(const std::string& line);

  // The device comes back on a new pty; answers (and remembers) the new path.
  const std::string& replug();

 private:
  crema::testing::ChildProcess process_;
  std::string path_;
};

}  // namespace crema::serial::testing
