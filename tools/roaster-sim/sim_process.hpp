// Test helper: the real roaster-sim executable (ROASTER_SIM_PATH) as a child process, read the way its tests
// read it.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "child_process.hpp"

namespace crema::sim {

class SimProcess : public crema::testing::ChildProcess {
 public:
  explicit SimProcess(const std::vector<std::string>& args) : ChildProcess(with_path(args)) {}

  // One stdout line, or "" after the time-out.
  std::string line(std::chrono::milliseconds timeout = std::chrono::milliseconds(3000)) {
    return read_line(timeout).value_or("");
  }

  // Sends a command and collects its answer lines up to and including OK or ERR.
  std::vector<std::string> command(const std::string& text) {
    write_line(text);
    std::vector<std::string> lines;
    for (std::string l = line(); !l.empty(); l = line()) {
      lines.push_back(l);
      if (l == "OK" || l.starts_with("ERR")) break;
    }
    return lines;
  }

  // The exit status, or -1 when it has not ended within the time-out.
  int wait_exit(std::chrono::milliseconds timeout = std::chrono::milliseconds(3000)) {
    return ChildProcess::wait_exit(timeout).value_or(-1);
  }

 private:
  static std::vector<std::string> with_path(const std::vector<std::string>& args) {
    std::vector<std::string> argv{ROASTER_SIM_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    return argv;
  }
};

}  // namespace crema::sim
