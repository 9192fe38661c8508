/*
 * Starts a program with posix_spawnp, wiring its stdin and stdout to pipes the parent keeps.
 * write_line sends newline-terminated text; read_line buffers stdout until a whole line arrives or
 * the wait runs out. wait_exit reaps the child by polling waitpid. The destructor closes stdin,
 * waits briefly, then escalates from SIGTERM to SIGKILL.
 */
#include "child_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <thread>

extern char** environ;

namespace crema::serial::testing {
namespace {

using Clock = std::chrono::steady_clock;

struct Pipe {
  UniqueFd read;
  UniqueFd write;
};

Pipe make_pipe() {
  int fds[2];
  // O_CLOEXEC keeps stray pipe ends out of the child; the dup2 copies onto stdin and stdout are
  // not close-on-exec, so the child keeps only those.
  if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  return {UniqueFd(fds[0]), UniqueFd(fds[1])};
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv) {
  ::signal(SIGPIPE, SIG_IGN);  // a child that died must fail the write, not end the test program
  Pipe in = make_pipe();
  Pipe out = make_pipe();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in.read.get(), STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out.write.get(), STDOUT_FILENO);
  std::vector<char*> args;
  for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  int rc = posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) throw std::runtime_error("cannot start " + argv[0]);
  stdin_ = std::move(in.write);
  // The child's pipe ends close when `in` and `out` go out of scope, so closing stdin_ later gives
  // the child end of file.
  stdout_ = std::move(out.read);
}

ChildProcess::~ChildProcess() {
  // Closing stdin first lets a child that reads until end of file exit by itself, which the
  // zero-wait check catches.
  stdin_.reset();
  if (wait_exit(std::chrono::milliseconds(0))) return;
  ::kill(pid_, SIGTERM);
  if (wait_exit(std::chrono::milliseconds(2000))) return;
  ::kill(pid_, SIGKILL);
  ::waitpid(pid_, nullptr, 0);
}

void ChildProcess::write_line(const std::string& line) {
  std::string text = line + "\n";
  if (::write(stdin_.get(), text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
    throw std::runtime_error("cannot write to the child's stdin");
  }
}

std::optional<std::string> ChildProcess::read_line(std::chrono::milliseconds wait) {
  const auto deadline = Clock::now() + wait;
  for (;;) {
    // A line already buffered is returned without reading; any bytes after its newline stay
    // buffered for the next call.
    if (auto newline = buffered_.find('\n'); newline != std::string::npos) {
      std::string line = buffered_.substr(0, newline);
      buffered_.erase(0, newline + 1);
      return line;
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    pollfd entry{stdout_.get(), POLLIN, 0};
    // Each poll waits only for the remaining time, so several partial chunks still finish within
    // `wait`; for example, 300 ms with 120 ms spent polls for 180 ms.
    if (left.count() <= 0 || ::poll(&entry, 1, static_cast<int>(left.count())) <= 0) return std::nullopt;
    char chunk[256];
    ssize_t got = ::read(stdout_.get(), chunk, sizeof chunk);
    // Zero means the child closed stdout; a partial line still in the buffer is not returned.
    if (got <= 0) return std::nullopt;
    buffered_.append(chunk, static_cast<size_t>(got));
  }
}

bool ChildProcess::wait_exit(std::chrono::milliseconds wait) {
  // pid_ is -1 once the child has been reaped, so later calls and the destructor return at once.
  if (pid_ < 0) return true;
  const auto deadline = Clock::now() + wait;
  for (;;) {
    if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
      pid_ = -1;
      return true;
    }
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace crema::serial::testing
