// A minimal S7 client over ISO-on-TCP: connect (COTP + setup communication), then read and write byte ranges
// of data blocks, one request at a time on a blocking socket with time limits.
#pragma once

#include <cstdint>
#include <span>

#include "net_connect.hpp"
#include "s7_codec.hpp"

namespace crema::bridge {

class S7Client {
 public:
  // The error is the text the page is sent ("connect ECONNREFUSED 10.0.0.5:102", "S7: …").
  static Result<S7Client> connect(const Endpoint& endpoint, int rack, int slot, const Connector& connector,
                                  std::chrono::milliseconds connect_timeout,
                                  std::chrono::milliseconds io_timeout);

  Result<s7::Bytes> read(int db, int start, int length);
  Result<Unit> write(int db, int start, std::span<const uint8_t> data);

 private:
  S7Client(Endpoint endpoint, UniqueFd fd) : endpoint_(std::move(endpoint)), fd_(std::move(fd)) {}

  Result<s7::Bytes> exchange(const s7::Bytes& request);
  Result<Unit> send_all(const s7::Bytes& bytes);
  Result<Unit> receive(uint8_t* out, size_t size);

  Endpoint endpoint_;
  UniqueFd fd_;
  uint16_t next_ref_ = 1;
};

}  // namespace crema::bridge
