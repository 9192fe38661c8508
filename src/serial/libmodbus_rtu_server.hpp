// Test support: libmodbus's own RTU server on one end of a socat pty pair, an independent Modbus peer.
// Holding and input register N hold 100 × N + 7; the code under test opens the other end, path().
#pragma once

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "child_process.hpp"

namespace crema::serial::testing {

class LibmodbusRtuServer {
 public:
  static constexpr int kRegisters = 16;
  static uint16_t register_value(int address) { return static_cast<uint16_t>(100 * address + 7); }

  explicit LibmodbusRtuServer(int slave_id = 1);  // throws when socat or libmodbus cannot start
  ~LibmodbusRtuServer();
  LibmodbusRtuServer(const LibmodbusRtuServer&) = delete;
  LibmodbusRtuServer& operator=(const LibmodbusRtuServer&) = delete;

  std::string path() const { return (folder_ / "client").string(); }

 private:
  void serve();

  std::filesystem::path folder_;
  std::unique_ptr<crema::testing::ChildProcess> socat_;
  struct Context;
  std::unique_ptr<Context> context_;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

}  // namespace crema::serial::testing
