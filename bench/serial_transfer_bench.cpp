// Benchmark: one serial_transfer of a one-register read at 9600 baud against roaster-sim, through
// SerialService, as a ratio of the median exchange to the wire floor the simulator emulates.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "modbus_crc.hpp"
#include "port_lister.hpp"
#include "serial_service.hpp"

// Passed to posix_spawn so the simulator inherits this process's environment.
extern char** environ;

namespace crema::bench {
namespace {

constexpr uint32_t kBaud = 9600;
constexpr int kTurnaroundMs = 5;
constexpr int kWarmUp = 10;
constexpr int kExchanges = 200;

// Owns one descriptor, with -1 for none. A move leaves -1 behind, so only one owner closes the
// descriptor. Move assignment is deleted, so ownership moves only at construction.
class UniqueFd {
 public:
  explicit UniqueFd(int fd = -1) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  UniqueFd& operator=(UniqueFd&&) = delete;
  ~UniqueFd() { reset(); }
  int get() const { return fd_; }
  void reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

// roaster-sim on a pty; closing its stdin asks it to quit, and a stuck one is killed.
class Simulator {
 public:
  static std::optional<Simulator> start(const std::string& binary) {
    int in[2], out[2];
    // O_CLOEXEC keeps this process's pipe ends out of the child; the child keeps only the dup2'd
    // copies. That way closing in[1] later gives the simulator end of file on stdin.
    if (pipe2(in, O_CLOEXEC) != 0) return std::nullopt;
    if (pipe2(out, O_CLOEXEC) != 0) {
      ::close(in[0]);
      ::close(in[1]);
      return std::nullopt;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    // Its log lines would only interleave with the figures.
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const std::string baud = std::to_string(kBaud), turnaround = std::to_string(kTurnaroundMs);
    // Runs the simulator in rtu mode with this benchmark's baud and turnaround.
    std::vector<const char*> argv = {binary.c_str(),     "rtu",  "--baud", baud.c_str(), "--turnaround-ms",
                                     turnaround.c_str(), nullptr};
    pid_t pid = -1;
    const int failed =
        posix_spawn(&pid, binary.c_str(), &actions, nullptr, const_cast<char**>(argv.data()), environ);
    // The child's ends are closed here whether or not the spawn succeeded, leaving only this
    // process's ends open.
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    if (failed != 0) {
      ::close(in[1]);
      ::close(out[0]);
      return std::nullopt;
    }
    // Returns nullopt if a pipe or the spawn fails.
    return Simulator(pid, UniqueFd(in[1]), UniqueFd(out[0]));
  }

  // The moved-from pid becomes -1, so its destructor does nothing.
  Simulator(Simulator&& other) noexcept
      : pid_(std::exchange(other.pid_, -1)),
        stdin_(std::move(other.stdin_)),
        stdout_(std::move(other.stdout_)) {}
  Simulator& operator=(Simulator&&) = delete;

  // After stdin closes, the loop polls up to 100 times at 20 ms, about 2 seconds. A simulator
  // still running is then killed and reaped.
  ~Simulator() {
    if (pid_ < 0) return;
    stdin_.reset();
    for (int i = 0; i < 100; ++i) {
      if (waitpid(pid_, nullptr, WNOHANG) == pid_) return;
      usleep(20'000);
    }
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }

  // The first stdout line, "PTY <path>".
  std::optional<std::string> pty_path() {
    std::string line;
    char c;
    pollfd watch{stdout_.get(), POLLIN, 0};
    while (poll(&watch, 1, 10'000) == 1 && ::read(stdout_.get(), &c, 1) == 1 && c != '\n') line += c;
    // An rfind at position 0 is a prefix test.
    if (line.rfind("PTY ", 0) != 0) return std::nullopt;
    return line.substr(4);
  }

 private:
  Simulator(pid_t pid, UniqueFd in, UniqueFd out)
      : pid_(pid), stdin_(std::move(in)), stdout_(std::move(out)) {}

  pid_t pid_;
  UniqueFd stdin_;
  UniqueFd stdout_;
};

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t mid = values.size() / 2;
  return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

// Request and reply bits on the wire at 10 bits per byte, the simulator's turnaround and the exchange's 5 ms
// wait.
double wire_floor_ms(size_t request_bytes, size_t reply_bytes) {
  // Here: (8 + 7) × 10 × 1000 / 9600 = 15.625 ms, plus 5 + 5, gives 25.625 ms.
  return (request_bytes + reply_bytes) * 10 * 1000.0 / kBaud + kTurnaroundMs + 5;
}

int run(const std::string& simulator_binary) {
  // sim is declared before service, so the simulator outlives the service's use of its port.
  auto sim = Simulator::start(simulator_binary);
  // A spawn failure and a missing PTY line get the same report.
  const auto pty = sim ? sim->pty_path() : std::nullopt;
  if (!pty) {
    // Any simulator that did start is stopped by the destructor on this return.
    std::fprintf(stderr, "serial_transfer: roaster-sim (%s) did not start\n", simulator_binary.c_str());
    return 1;
  }
  serial::SerialService service(std::make_shared<serial::FixedPortLister>());
  if (auto connected = service.connect_serial(*pty, kBaud, "none", 1, 8); !connected) {
    std::fprintf(stderr, "serial_transfer: %s\n", connected.error().message.c_str());
    return 1;
  }
  // The Modbus RTU read: unit 1, function 3, start register 0, one register. The 7-byte reply is
  // unit, function, byte count, two data bytes and the CRC.
  std::vector<uint8_t> request = {1, 3, 0, 0, 0, 1};
  append_modbus_crc(request);
  constexpr size_t kReplyBytes = 7;

  std::vector<double> times_ms;
  int bad_replies = 0;
  // Warm-up exchanges are checked but not timed. Bad replies are counted, warm-up included, and
  // left out of the timings.
  for (int i = 0; i < kWarmUp + kExchanges; ++i) {
    const auto start = std::chrono::steady_clock::now();
    auto reply = service.serial_transfer(request, kReplyBytes, 1000);
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    if (!reply || reply.value().size() != kReplyBytes || !modbus_crc_ok(reply.value())) {
      ++bad_replies;
      continue;
    }
    if (i >= kWarmUp) times_ms.push_back(took.count());
  }
  service.disconnect_serial();
  if (times_ms.empty()) {
    std::fprintf(stderr, "serial_transfer: no good reply in %d exchanges\n", kWarmUp + kExchanges);
    return 1;
  }
  const double floor_ms = wire_floor_ms(request.size(), kReplyBytes);
  const double median_ms = median(times_ms);
  // A ratio of 1.0 means the median exchange matched the wire floor.
  std::printf("bench serial_transfer: %.3f x (goal <= 1.15)\n", median_ms / floor_ms);
  std::printf("# serial_transfer: median %.2f ms over %zu exchanges, wire floor %.2f ms, %d bad replies\n",
              median_ms, times_ms.size(), floor_ms, bad_replies);
  return 0;
}

}  // namespace
}  // namespace crema::bench

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s ROASTER_SIM\n", argv[0]);
    return 2;
  }
  return crema::bench::run(argv[1]);
}
