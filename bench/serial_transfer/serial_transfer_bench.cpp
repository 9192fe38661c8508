// Benchmark: one serial_transfer of a one-register read at 9600 baud against roaster-sim, through
// SerialService, as a ratio of the median exchange to the wire floor the simulator emulates.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "modbus_crc.hpp"
#include "port_lister.hpp"
#include "roaster_sim_process.hpp"
#include "serial_service.hpp"

namespace crema::bench {
namespace {

constexpr uint32_t kBaud = 9600;
constexpr int kTurnaroundMs = 5;
constexpr int kWarmUp = 10;
constexpr int kExchanges = 200;

// With an even count it averages the middle two: for 200 samples, sorted elements 99 and 100. The
// callers pass a non-empty vector.
double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t mid = values.size() / 2;
  return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

// Request and reply bits on the wire at 10 bits per byte, the simulator's turnaround and the exchange's 5 ms
// wait.
double wire_floor_ms(size_t request_bytes, size_t reply_bytes) {
  // For this benchmark: (8 + 7) bytes × 10 bits × 1000 / 9600 = 15.625 ms, plus 5 + 5, gives
  // 25.625 ms.
  return (request_bytes + reply_bytes) * 10 * 1000.0 / kBaud + kTurnaroundMs + 5;
}

int run(const std::string& simulator_binary) {
  // Held in an optional so that a constructor that throws can be reported, and because the
  // simulator must be declared before the service that uses its port.
  std::optional<serial::testing::RoasterSim> sim;
  try {
    sim.emplace(simulator_binary, std::vector<std::string>{"--baud", std::to_string(kBaud), "--turnaround-ms",
                                                           std::to_string(kTurnaroundMs)});
  } catch (const std::runtime_error& e) {
    std::fprintf(stderr, "serial_transfer: roaster-sim (%s) did not start: %s\n", simulator_binary.c_str(), e.what());
    return 1;
  }
  serial::SerialService service(std::make_shared<serial::FixedPortLister>());
  if (auto connected = service.connect_serial(sim->path(), kBaud, "none", 1, 8); !connected) {
    std::fprintf(stderr, "serial_transfer: %s\n", connected.error().message.c_str());
    return 1;
  }
  // The Modbus RTU read: unit 1, function 3, start register 0, one register. The CRC brings it to
  // 8 bytes.
  std::vector<uint8_t> request = {1, 3, 0, 0, 0, 1};
  append_modbus_crc(request);
  // The reply is unit, function, byte count, two data bytes and a two-byte CRC.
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
