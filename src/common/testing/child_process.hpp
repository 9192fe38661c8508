// A program a test starts, with pipes to its stdin and from its stdout (stderr is left as it is). The child
// is stopped (stdin closed, then SIGTERM, then SIGKILL) and reaped when the owner goes, so no test leaves a
// process behind.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "unique_fd.hpp"

namespace crema::testing {

class ChildProcess {
 public:
  // argv[0] is looked up in PATH unless it names a path; `extra_env` ("NAME=value") is added to this
  // process's environment. Throws std::runtime_error when the program cannot be started.
  explicit ChildProcess(const std::vector<std::string>& argv, const std::vector<std::string>& extra_env = {});
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t pid() const { return pid_; }

  // Throws when the line cannot be written (the child has gone).
  void write_line(const std::string& line);
  // The next line of stdout without its newline; nullopt on time-out or end of output.
  std::optional<std::string> read_line(std::chrono::milliseconds wait);
  void close_stdin() { stdin_.reset(); }
  void signal(int number);
  // Once the child has ended within `wait`: its exit code, or 128 + the signal that ended it.
  std::optional<int> wait_exit(std::chrono::milliseconds wait);

 private:
  pid_t pid_ = -1;
  int status_ = 0;
  UniqueFd stdin_;
  UniqueFd stdout_;
  std::string buffered_;
};

// One command to a simulator that answers each stdin line with "OK" or "ERR <why>" (roaster-sim): the lines
// printed before its OK, or nullopt on ERR or silence.
std::optional<std::vector<std::string>> command_lines(
    ChildProcess& child, const std::string& line, std::chrono::milliseconds wait = std::chrono::seconds(3));

}  // namespace crema::testing
