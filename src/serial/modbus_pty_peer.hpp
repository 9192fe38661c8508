// Test support: a tiny Modbus RTU device on the master side of a pty pair. It answers "read registers"
// requests (function 3 or 4) for its slave id with register N = 1000 + N, and can be told to answer only
// while the line is set to odd parity, as a real device would only understand a correctly framed request.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

#include "pty_pair.hpp"
#include "unique_fd.hpp"

namespace crema::serial::testing {

struct PeerOptions {
  uint8_t slave_id = 1;
  bool needs_odd_parity = false;
};

class ModbusPtyPeer {
 public:
  explicit ModbusPtyPeer(PeerOptions options = {});
  ~ModbusPtyPeer();
  ModbusPtyPeer(const ModbusPtyPeer&) = delete;
  ModbusPtyPeer& operator=(const ModbusPtyPeer&) = delete;

  const std::string& path() const { return pty_.path(); }
  int requests_seen() const { return requests_seen_.load(); }

 private:
  void serve();
  void answer(const uint8_t* request);

  PeerOptions options_;
  crema::testing::PtyPair pty_;
  UniqueFd stop_read_, stop_write_;
  std::atomic<int> requests_seen_{0};
  std::thread thread_;
};

}  // namespace crema::serial::testing
