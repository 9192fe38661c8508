/*
 * Wraps a roaster-sim child process. The constructor starts it in RTU mode and takes the pty path
 * from its first line. command() sends one line and collects the answer, and replug() picks up the
 * new path after a replug. The destructor asks the process to quit and waits up to two seconds.
 */
#include "roaster_sim_process.hpp"

#include <cstdlib>
#include <stdexcept>

namespace crema::serial::testing {
namespace {

// Generous: the simulator may start slowly on a loaded machine under sanitizers.
constexpr std::chrono::milliseconds kAnswerWait{10000};
const std::string kPtyPrefix = "PTY ";

std::vector<std::string> sim_argv(const std::string& executable, const std::vector<std::string>& args) {
  // The child's argv is the executable, "rtu", then the caller's arguments.
  std::vector<std::string> argv{executable, "rtu"};
  argv.insert(argv.end(), args.begin(), args.end());
  return argv;
}

}  // namespace

std::optional<std::string> RoasterSim::executable() {
  const char* path = std::getenv("CREMA_ROASTER_SIM");
  // An empty value counts as unset.
  if (path == nullptr || *path == '\0') return std::nullopt;
  return std::string(path);
}

RoasterSim::RoasterSim(const std::string& executable, const std::vector<std::string>& args)
    : process_(sim_argv(executable, args)) {
  auto first = process_.read_line(kAnswerWait);
  // For example, a first line "PTY /dev/pts/4" leaves path_ as "/dev/pts/4". No line within 10 s,
  // or any other text, throws.
  if (!first || first->rfind(kPtyPrefix, 0) != 0) {
    throw std::runtime_error("roaster-sim printed no PTY line: " + first.value_or("(nothing)"));
  }
  path_ = first->substr(kPtyPrefix.size());
}

RoasterSim::~RoasterSim() {
  try {
    process_.write_line("quit");
  } catch (const std::exception&) {
    // already gone; the process owner reaps it
  }
  process_.wait_exit(std::chrono::milliseconds(2000));
}

std::vector<std::string> RoasterSim::command(const std::string& line) {
  auto printed = crema::testing::command_lines(process_, line, kAnswerWait);
  if (!printed) throw std::runtime_error("roaster-sim did not answer OK to: " + line);
  return *printed;
}

const std::string& RoasterSim::replug() {
  for (const auto& line : command("replug")) {
    // Assigns the member and returns it, so the reference stays valid until the next replug.
    if (line.rfind(kPtyPrefix, 0) == 0) return path_ = line.substr(kPtyPrefix.size());
  }
  // The PTY line may also follow the OK.
  auto line = process_.read_line(kAnswerWait);
  if (!line || line->rfind(kPtyPrefix, 0) != 0)
    throw std::runtime_error("roaster-sim printed no new PTY line");
  return path_ = line->substr(kPtyPrefix.size());
}

}  // namespace crema::serial::testing
