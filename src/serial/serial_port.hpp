// One open serial port through termios, for USB adapters and ptys alike. Reads and writes wait with poll(),
// so a caller blocked on a silent device costs no CPU. Errors carry the system's reason text unchanged.
#pragma once

#include <termios.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "line_settings.hpp"
#include "result.hpp"
#include "unique_fd.hpp"

namespace crema::serial {

struct ReadOutcome {
  size_t count = 0;  // 0 without time-out: the other end has gone (a hung-up pty reads as end of stream)
  bool timed_out = false;
};

// Raw mode with the given framing and no flow control. Kept separate because a pty drops parity and character
// size from its termios, so only this function shows that they are asked for.
void apply_line_settings(termios& tio, const LineSettings& settings);

class SerialPort {
 public:
  // Opens raw, exclusive, without flow control.
  static Result<SerialPort> open(const std::string& name, const LineSettings& settings);

  SerialPort(SerialPort&&) noexcept = default;
  SerialPort& operator=(SerialPort&&) noexcept = default;

  // The write time-out.
  void set_timeout(std::chrono::milliseconds timeout) { timeout_ = timeout; }
  std::chrono::milliseconds timeout() const { return timeout_; }

  // Writes every byte or fails; running out of time is a failure too.
  Result<Unit> write_all(std::span<const uint8_t> bytes);

  // One read of whatever is there, waiting at most `wait` for the first byte.
  Result<ReadOutcome> read_some(std::span<uint8_t> into, std::chrono::milliseconds wait);

  Result<Unit> discard_input();
  Result<Unit> drain_output();

  void close() { fd_.reset(); }
  bool is_open() const { return static_cast<bool>(fd_); }
  int fd() const { return fd_.get(); }

 private:
  SerialPort(UniqueFd fd, std::chrono::milliseconds timeout) : fd_(std::move(fd)), timeout_(timeout) {}

  UniqueFd fd_;
  std::chrono::milliseconds timeout_;
};

}  // namespace crema::serial
