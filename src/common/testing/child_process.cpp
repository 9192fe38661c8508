/*
 * Starts a test's child with posix_spawnp, with one pipe to its stdin and one from its stdout, and
 * then talks to it line by line. read_line keeps any bytes past the first newline in buffered_ for
 * the next call. wait_exit polls waitpid and keeps the status, so later calls give the same
 * answer. command_lines builds the simulator's OK/ERR convention on top of write_line and
 * read_line.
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

namespace crema::testing {
namespace {

using Clock = std::chrono::steady_clock;

struct Pipe {
  UniqueFd read;
  UniqueFd write;
};

Pipe make_pipe() {
  int fds[2];
  // O_CLOEXEC keeps the parent's pipe ends out of the child; the dup2 copies onto stdin and stdout
  // do not carry the flag, so only those two survive exec.
  if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  return {UniqueFd(fds[0]), UniqueFd(fds[1])};
}

// The pointers point into `texts`, which must neither change nor go away until the spawn call has
// used them.
std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> out;
  for (std::string& text : texts) out.push_back(text.data());
  out.push_back(nullptr);
  return out;
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const std::vector<std::string>& extra_env) {
  ::signal(SIGPIPE, SIG_IGN);  // a child that died must fail the write, not end the test program
  Pipe in = make_pipe();
  Pipe out = make_pipe();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in.read.get(), STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out.write.get(), STDOUT_FILENO);
  std::vector<std::string> args = argv;
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
  env.insert(env.end(), extra_env.begin(), extra_env.end());
  std::vector<char*> arg_pointers = pointers(args);
  std::vector<char*> env_pointers = pointers(env);
  const int rc =
      posix_spawnp(&pid_, arg_pointers[0], &actions, nullptr, arg_pointers.data(), env_pointers.data());
  posix_spawn_file_actions_destroy(&actions);
  // in.read and out.write close when the Pipe locals go away; if this side kept them, the child
  // would never see end of input and this side would never see end of output.
  if (rc != 0) throw std::runtime_error("cannot start " + argv[0]);
  stdin_ = std::move(in.write);
  stdout_ = std::move(out.read);
}

ChildProcess::~ChildProcess() {
  stdin_.reset();
  // Closing stdin first lets a child that reads until end of input stop by itself; the zero wait
  // only checks whether it already has.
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
    if (auto newline = buffered_.find('\n'); newline != std::string::npos) {
      std::string line = buffered_.substr(0, newline);
      buffered_.erase(0, newline + 1);
      return line;
    }
    // The remaining time is worked out again on each pass, so a line that arrives in several
    // chunks still keeps to one overall deadline.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    pollfd entry{stdout_.get(), POLLIN, 0};
    if (left.count() <= 0 || ::poll(&entry, 1, static_cast<int>(left.count())) <= 0) return std::nullopt;
    char chunk[512];
    ssize_t got = ::read(stdout_.get(), chunk, sizeof chunk);
    // End of output or a read error also ends the wait; a partial line without a newline stays in
    // buffered_.
    if (got <= 0) return std::nullopt;
    buffered_.append(chunk, static_cast<size_t>(got));
  }
}

void ChildProcess::signal(int number) {
  if (pid_ > 0) ::kill(pid_, number);
}

std::optional<int> ChildProcess::wait_exit(std::chrono::milliseconds wait) {
  const auto deadline = Clock::now() + wait;
  while (pid_ > 0) {
    if (::waitpid(pid_, &status_, WNOHANG) == pid_) {
      pid_ = -1;
      break;
    }
    if (Clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return WIFEXITED(status_) ? WEXITSTATUS(status_) : 128 + WTERMSIG(status_);
}

std::optional<std::vector<std::string>> command_lines(ChildProcess& child, const std::string& line,
                                                      std::chrono::milliseconds wait) {
  child.write_line(line);
  std::vector<std::string> lines;
  for (;;) {
    // Each line gets the full wait anew, so a reply of several lines can take longer than `wait`
    // in all.
    auto next = child.read_line(wait);
    if (!next || next->starts_with("ERR")) return std::nullopt;
    if (*next == "OK") return lines;
    lines.push_back(*next);
  }
}

}  // namespace crema::testing
