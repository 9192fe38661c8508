// Test helper: the real roaster-sim executable as a child process, its stdin and stdout on pipes.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

#include "unique_fd.hpp"

namespace crema::sim {

// The simulator as a child process with its stdin and stdout on pipes.
class SimProcess {
 public:
  explicit SimProcess(std::vector<std::string> args) {
    int in[2];
    int out[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    pid_ = fork();
    if (pid_ == 0) {
      dup2(in[0], STDIN_FILENO);
      dup2(out[1], STDOUT_FILENO);
      std::vector<char*> argv{const_cast<char*>(ROASTER_SIM_PATH)};
      for (std::string& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(ROASTER_SIM_PATH, argv.data());
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    stdin_.reset(in[1]);
    stdout_.reset(out[0]);
  }
  ~SimProcess() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }

  // One stdout line, or "" after the time-out.
  std::string line(std::chrono::milliseconds timeout = std::chrono::milliseconds(3000)) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (buffer_.find('\n') == std::string::npos) {
      auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
              .count();
      pollfd p{stdout_.get(), POLLIN, 0};
      if (left <= 0 || poll(&p, 1, static_cast<int>(left)) <= 0) return "";
      char chunk[256];
      ssize_t n = read(stdout_.get(), chunk, sizeof chunk);
      if (n <= 0) return "";
      buffer_.append(chunk, static_cast<size_t>(n));
    }
    size_t end = buffer_.find('\n');
    std::string first = buffer_.substr(0, end);
    buffer_.erase(0, end + 1);
    return first;
  }

  // Sends a command and collects its answer lines up to and including OK or ERR.
  std::vector<std::string> command(const std::string& text) {
    std::string sent = text + "\n";
    EXPECT_EQ(write(stdin_.get(), sent.data(), sent.size()), static_cast<ssize_t>(sent.size()));
    std::vector<std::string> lines;
    for (std::string l = line(); !l.empty(); l = line()) {
      lines.push_back(l);
      if (l == "OK" || l.starts_with("ERR")) break;
    }
    return lines;
  }

  void close_stdin() { stdin_.reset(); }
  void signal(int number) { kill(pid_, number); }

  // The exit status, or -1 when it has not ended within the time-out.
  int wait_exit(std::chrono::milliseconds timeout = std::chrono::milliseconds(3000)) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      usleep(5000);
    }
    return -1;
  }

 private:
  pid_t pid_ = -1;
  UniqueFd stdin_;
  UniqueFd stdout_;
  std::string buffer_;
};

}  // namespace crema::sim
