// What a TCP transport serves, apart from the sockets: one session per connection that turns request bytes
// into reply bytes, and the settings clients have written. The server owns sockets, timing and faults.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace crema::sim {

struct SessionReply {
  std::vector<uint8_t> bytes;
  // Replies to requests are subject to silence, drop, delay and the reshaping faults; protocol
  // housekeeping (an S7 connection confirm) is not.
  bool answers_request = true;
};

struct SessionOutput {
  std::vector<SessionReply> replies;
  std::vector<std::string> log;  // written to stderr under --verbose
  bool close = false;            // the stream is garbled beyond repair
};

class TcpSession {
 public:
  virtual ~TcpSession() = default;
  virtual SessionOutput feed(std::span<const uint8_t> bytes) = 0;
};

class TcpService {
 public:
  virtual ~TcpService() = default;
  virtual std::string_view protocol_name() const = 0;
  virtual std::unique_ptr<TcpSession> open_session() = 0;
  // "<location> <value>" lines of what clients wrote.
  virtual std::vector<std::string> writes() const = 0;
  virtual void clear_writes() = 0;
  // Whether "exception on <code>" means anything here.
  virtual bool has_exceptions() const = 0;
};

}  // namespace crema::sim
