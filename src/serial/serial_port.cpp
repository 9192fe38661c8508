/*
 * Opens a tty as a raw, exclusive, non-blocking descriptor and moves bytes over it with deadlines
 * kept by poll(). open fills termios through apply_line_settings and then sets the speed on its
 * own through set_line_speed. write_all and read_some both retry on EINTR and EAGAIN, and wait in
 * wait_for against a steady_clock deadline fixed once per call, so retries never stretch the total
 * wait. Each error is built from errno right after the call that failed.
 */
#include "serial_port.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <system_error>

#include "line_speed.hpp"

namespace crema::serial {
namespace {

using Clock = std::chrono::steady_clock;

// Must run straight after the failing call, before anything else can overwrite errno.
Error system_error_now() {
  return Error{std::system_category().message(errno)};
}

// poll() counts whole milliseconds; rounding up keeps a sub-millisecond remainder from turning into a spin.
int poll_timeout_ms(Clock::time_point deadline) {
  auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
  // A deadline already past gives 0, so poll() checks readiness and returns at once instead of
  // getting a negative, unbounded time-out.
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Waits for `events` until the deadline: true when ready, false on time-out.
Result<bool> wait_for(int fd, short events, Clock::time_point deadline) {
  // Each retry after EINTR works out the remaining time from the same deadline, so signals never
  // lengthen the wait.
  for (;;) {
    pollfd entry{fd, events, 0};
    int ready = ::poll(&entry, 1, poll_timeout_ms(deadline));
    // revents is not inspected, so hang-up or error conditions also count as ready; the read or
    // write that follows then reports them.
    if (ready > 0) return true;
    if (ready == 0) return false;
    if (errno != EINTR) return system_error_now();
  }
}

}  // namespace

void apply_line_settings(termios& tio, const LineSettings& settings) {
  // cfmakeraw turns off canonical input, echo and character processing; the lines below then clear
  // and set every framing bit explicitly, so the result does not depend on what tcgetattr
  // returned.
  cfmakeraw(&tio);
  // CLOCAL ignores the modem control lines and CREAD enables the receiver.
  tio.c_cflag |= CLOCAL | CREAD;
  tio.c_cflag &= ~(CRTSCTS | PARENB | PARODD | CSTOPB | CSIZE);
  // Software flow control is off, and parity checking stays off unless the parity branch below
  // turns it on.
  tio.c_iflag &= ~(IXON | IXOFF | IXANY | INPCK | IGNPAR);
  // Any value other than seven selects eight data bits.
  tio.c_cflag |= settings.data_bits == DataBits::seven ? CS7 : CS8;
  if (settings.stop_bits == StopBits::two) tio.c_cflag |= CSTOPB;
  if (settings.parity != Parity::none) {
    tio.c_cflag |= PARENB;
    tio.c_iflag |= INPCK;
  }
  // Odd parity also passed the branch above, so PARENB is already set here.
  if (settings.parity == Parity::odd) tio.c_cflag |= PARODD;
  // Reads never block in the kernel: poll() does the waiting.
  tio.c_cc[VMIN] = 0;
  tio.c_cc[VTIME] = 0;
}

Result<SerialPort> SerialPort::open(const std::string& name, const LineSettings& settings) {
  // O_NONBLOCK makes read and write return EAGAIN instead of blocking, which leaves all waiting to
  // poll(). O_NOCTTY stops the port from becoming the controlling terminal.
  UniqueFd fd(::open(name.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  if (!fd) return system_error_now();
  // Exclusive mode makes later opens of the same tty fail. On a non-tty this ioctl fails with
  // ENOTTY, which the tests check.
  if (::ioctl(fd.get(), TIOCEXCL) != 0) return system_error_now();
  termios tio{};
  if (tcgetattr(fd.get(), &tio) != 0) return system_error_now();
  apply_line_settings(tio, settings);
  if (tcsetattr(fd.get(), TCSANOW, &tio) != 0) return system_error_now();
  // The speed goes through set_line_speed after tcsetattr; the tests read back 250000 unchanged.
  auto speed = set_line_speed(fd.get(), settings.baud_rate);
  if (!speed) return speed.error();
  return SerialPort(std::move(fd), settings.timeout);
}

Result<Unit> SerialPort::write_all(std::span<const uint8_t> bytes) {
  // One deadline covers the whole buffer. Partial writes and waits all share timeout_, so a 1000
  // ms time-out bounds the entire call, not each chunk.
  const auto deadline = Clock::now() + timeout_;
  while (!bytes.empty()) {
    ssize_t written = ::write(fd_.get(), bytes.data(), bytes.size());
    if (written > 0) {
      // On a short write the accepted bytes are dropped and the rest is retried: 4 bytes with 3
      // written leaves 1.
      bytes = bytes.subspan(static_cast<size_t>(written));
      continue;
    }
    if (written < 0 && errno == EINTR) continue;
    // Only EAGAIN or a zero return falls through to waiting for POLLOUT. Any other errno, such as
    // EIO from a hung-up pty, fails at once.
    if (written < 0 && errno != EAGAIN) return system_error_now();
    auto ready = wait_for(fd_.get(), POLLOUT, deadline);
    if (!ready) return ready.error();
    // On time-out some bytes may already have gone out, and the caller learns nothing about how
    // many.
    if (!ready.value()) return Error{"Operation timed out"};
  }
  return Unit{};
}

Result<ReadOutcome> SerialPort::read_some(std::span<uint8_t> into, std::chrono::milliseconds wait) {
  // The wait only bounds the time until data arrives; after that a single read returns whatever is
  // queued, up to into.size().
  const auto deadline = Clock::now() + wait;
  for (;;) {
    auto ready = wait_for(fd_.get(), POLLIN, deadline);
    if (!ready) return ready.error();
    if (!ready.value()) return ReadOutcome{0, true};
    ssize_t got = ::read(fd_.get(), into.data(), into.size());
    // A return of 0 without timed_out is the end-of-stream case; a positive count is at most
    // into.size().
    if (got >= 0) return ReadOutcome{static_cast<size_t>(got), false};
    // EAGAIN after readiness loops back to poll with the same deadline.
    if (errno != EAGAIN && errno != EINTR) return system_error_now();
  }
}

Result<Unit> SerialPort::discard_input() {
  // TCIFLUSH drops bytes received but not yet read and leaves output alone.
  if (tcflush(fd_.get(), TCIFLUSH) != 0) return system_error_now();
  return Unit{};
}

Result<Unit> SerialPort::drain_output() {
  // tcdrain blocks until queued output has been sent, with no time-out of its own.
  if (tcdrain(fd_.get()) != 0) return system_error_now();
  return Unit{};
}

}  // namespace crema::serial
