/*
 * Finds the bridge executable beside the host and runs it as a child process. The child asks for
 * SIGKILL on parent death, points its standard streams at /dev/null and execs with a copy of the
 * environment in which CREMA_BRIDGE_EMBEDDED is forced to 1. A close-on-exec pipe tells the parent
 * whether exec failed. The pid is stored behind a mutex only after success, and stop swaps it out,
 * kills and reaps the child.
 */
#include "bridge_child.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace crema::host {
namespace fs = std::filesystem;

namespace {

constexpr char kEmbeddedVar[] = "CREMA_BRIDGE_EMBEDDED";

// Copies every environment entry except existing CREMA_BRIDGE_EMBEDDED ones, then appends it set
// to 1, so an inherited "0" never reaches the bridge. The prefix includes '=', so a longer
// variable name that merely starts the same way is kept.
std::vector<std::string> bridge_environment() {
  std::vector<std::string> env;
  const std::string prefix = std::string(kEmbeddedVar) + "=";
  for (char** var = environ; *var != nullptr; ++var) {
    if (std::strncmp(*var, prefix.c_str(), prefix.size()) != 0) env.emplace_back(*var);
  }
  env.push_back(prefix + "1");
  return env;
}

// Runs in the forked child: only async-signal-safe calls until exec.
[[noreturn]] void exec_child(const char* path, char* const* envp, pid_t parent, int error_pipe) {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != parent) _exit(127);  // the host died before the line above took effect
  const int null_fd = open("/dev/null", O_RDWR);
  if (null_fd >= 0) {
    dup2(null_fd, STDIN_FILENO);
    dup2(null_fd, STDOUT_FILENO);
    dup2(null_fd, STDERR_FILENO);
  }
  char* const argv[] = {const_cast<char*>(path), nullptr};
  // execve only returns on failure. On success the close-on-exec write end closes, which the
  // parent sees as end of file.
  execve(path, argv, envp);
  const int err = errno;
  // The errno goes to the parent as raw int bytes. _exit then leaves without running atexit
  // handlers or flushing stdio buffers copied by fork.
  [[maybe_unused]] ssize_t n = write(error_pipe, &err, sizeof err);
  _exit(127);
}

}  // namespace

Result<fs::path> resolve_bridge_executable(const fs::path& host_executable) {
  const fs::path bridge = host_executable.parent_path() / "crema-bridge";
  std::error_code ec;
  if (!fs::is_regular_file(bridge, ec)) {
    // When the check fails without a filesystem error, the text of ENOENT is used, e.g.
    // "...crema-bridge: No such file or directory".
    return Error{kBridgeLoadFailed + bridge.string() + ": " + (ec ? ec.message() : std::strerror(ENOENT))};
  }
  return bridge;
}

Result<fs::path> resolve_bridge_executable() {
  std::error_code ec;
  // /proc/self/exe is the Linux link to the running program's file, whose folder is searched.
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return Error{kBridgeLoadFailed + std::string("/proc/self/exe: ") + ec.message()};
  return resolve_bridge_executable(self);
}

Result<pid_t> BridgeChild::start(const fs::path& executable) {
  // The environment and argv pointers are built before fork so the child only reads memory that
  // already exists. env lives in this frame, which outlasts the child's exec.
  const std::vector<std::string> env = bridge_environment();
  std::vector<char*> envp;
  for (const std::string& var : env) envp.push_back(const_cast<char*>(var.c_str()));
  envp.push_back(nullptr);

  int pipe_fds[2];
  // O_CLOEXEC on both ends lets a successful exec close the child's write end with no explicit
  // call.
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) return Error{kBridgeSpawnFailed + std::string(std::strerror(errno))};
  // Taken before fork so the child can compare it with getppid and detect a parent that has
  // already died.
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid < 0) {
    const int err = errno;
    close(pipe_fds[0]);
    close(pipe_fds[1]);
    return Error{kBridgeSpawnFailed + std::string(std::strerror(err))};
  }
  if (pid == 0) exec_child(executable.c_str(), envp.data(), parent, pipe_fds[1]);

  // The pipe closes on a successful exec; an errno arriving through it means exec failed.
  close(pipe_fds[1]);
  // With the parent's own write end closed, read returns 0 after a successful exec and sizeof(int)
  // when the child sent an errno. EINTR is retried.
  int exec_errno = 0;
  ssize_t n;
  do {
    n = read(pipe_fds[0], &exec_errno, sizeof exec_errno);
  } while (n < 0 && errno == EINTR);
  close(pipe_fds[0]);
  if (n == sizeof exec_errno) {
    // Reaps the failed child, which has exited with 127, so it does not linger as a zombie.
    waitpid(pid, nullptr, 0);
    return Error{kBridgeSpawnFailed + executable.string() + ": " + std::strerror(exec_errno)};
  }
  // The pid is recorded only once exec is known to have succeeded, so a failed start leaves pid_
  // empty.
  std::lock_guard lock(mutex_);
  pid_ = pid;
  return pid;
}

bool BridgeChild::stop() {
  std::optional<pid_t> pid;
  {
    std::lock_guard lock(mutex_);
    // Swapping under the lock empties pid_, so only one caller gets the pid. A second stop, or the
    // destructor after an explicit stop, returns false without sending a signal.
    pid.swap(pid_);
  }
  if (!pid) return false;
  kill(*pid, SIGKILL);  // a failure (already gone) is ignored
  // Reaping after SIGKILL removes the zombie, so the process no longer appears as running.
  waitpid(*pid, nullptr, 0);
  return true;
}

std::optional<pid_t> BridgeChild::pid() const {
  std::lock_guard lock(mutex_);
  return pid_;
}

}  // namespace crema::host
