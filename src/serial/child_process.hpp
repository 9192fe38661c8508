// Test support: a program the test starts, with pipes to its stdin and from its stdout. The child is stopped
// (SIGTERM, then SIGKILL) and reaped when the owner goes, so no test leaves a process behind.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "unique_fd.hpp"

namespace crema::serial::testing {

class ChildProcess {
 public:
  // argv[0] is looked up in PATH. Throws std::runtime_error when the program cannot be started.
  explicit ChildProcess(const std::vector<std::string>& argv);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  void write_line(const std::string& line);
  // The next line of stdout without its newline; nullopt on time-out or end of output.
  std::optional<std::string> read_line(std::chrono::milliseconds wait);
  // True when the child ended by itself within `wait`.
  bool wait_exit(std::chrono::milliseconds wait);

 private:
  pid_t pid_ = -1;
  UniqueFd stdin_;
  UniqueFd stdout_;
  std::string buffered_;
};

}  // namespace crema::serial::testing
