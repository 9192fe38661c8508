/*
 * Tests SerialPort against pseudo-terminal pairs. Each PtyPair gives a slave path for the port to
 * open and a master end that the test writes to, reads from or unplugs. The cases cover open
 * errors that carry the system's text, framing and speed as seen through the pty, reads that time
 * out or return data, write then drain, discarding queued input, and behaviour after hang-up.
 */
#include "serial_port.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>

#include "line_speed.hpp"
#include "pty_pair.hpp"

namespace crema::serial {
namespace {

using crema::testing::PtyPair;
using std::chrono::milliseconds;

// Throws so that a failed open stops the test with the system's message instead of going on
// without a port.
SerialPort open_ok(const std::string& path, const LineSettings& settings = {}) {
  auto port = SerialPort::open(path, settings);
  if (!port) throw std::runtime_error(port.error().message);
  return std::move(port.value());
}

TEST(SerialPort, OpenFailsWithTheSystemReason) {
  auto missing = SerialPort::open("/dev/crema-no-such-port", {});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message, "No such file or directory");

  // A regular file opens without error, but the exclusive ioctl then fails with ENOTTY, so this
  // covers a failure after open.
  auto not_a_tty = SerialPort::open("/proc/self/status", {});
  ASSERT_FALSE(not_a_tty);
  EXPECT_EQ(not_a_tty.error().message, "Inappropriate ioctl for device");
}

TEST(SerialPort, OpenSetsStopBitsOddParityAndAnyBaudRate) {
  struct Case {
    LineSettings settings;
    bool parodd;
    bool cstopb;
  };
  // Even parity and seven bits leave PARODD and CSTOPB clear; only odd parity and two stop bits
  // show up in the pty's flags.
  const Case cases[] = {
      {{9600, Parity::none, DataBits::eight, StopBits::one}, false, false},
      {{19200, Parity::odd, DataBits::eight, StopBits::two}, true, true},
      {{250000, Parity::even, DataBits::seven, StopBits::one}, false, false},
  };
  for (const auto& c : cases) {
    PtyPair pty;
    auto port = open_ok(pty.path(), c.settings);
    termios line = pty.line();
    EXPECT_EQ((line.c_cflag & PARODD) != 0, c.parodd);
    EXPECT_EQ((line.c_cflag & CSTOPB) != 0, c.cstopb);
    // Raw mode is checked through the local flags: canonical input and echo must both be off.
    EXPECT_EQ(line.c_lflag & (ICANON | ECHO), 0u);
    auto speed = get_line_speed(port.fd());
    ASSERT_TRUE(speed) << speed.error().message;
    EXPECT_EQ(speed.value(), c.settings.baud_rate);
  }
}

TEST(SerialPort, ReadTakesWhatIsThereOrTimesOut) {
  PtyPair pty;
  auto port = open_ok(pty.path());
  std::array<uint8_t, 64> buffer{};

  // Nothing has been written yet, so 30 ms must end in timed_out, not in an error.
  auto silent = port.read_some(buffer, milliseconds(30));
  ASSERT_TRUE(silent);
  EXPECT_TRUE(silent.value().timed_out);

  // Bytes written to the master reach the port's input, and one read_some returns all three.
  ASSERT_EQ(::write(pty.master(), "\x01\x02\x03", 3), 3);
  auto read = port.read_some(buffer, milliseconds(1000));
  ASSERT_TRUE(read);
  EXPECT_FALSE(read.value().timed_out);
  ASSERT_EQ(read.value().count, 3u);
  EXPECT_EQ(buffer[2], 3);
}

TEST(SerialPort, WriteReachesThePeerAndDiscardDropsUnreadInput) {
  PtyPair pty;
  auto port = open_ok(pty.path());
  const std::array<uint8_t, 4> request{0xDE, 0xAD, 0xBE, 0xEF};
  ASSERT_TRUE(port.write_all(request));
  ASSERT_TRUE(port.drain_output());
  std::array<uint8_t, 8> seen{};
  // Asking for 8 bytes and getting 4 shows nothing extra was sent.
  ASSERT_EQ(::read(pty.master(), seen.data(), seen.size()), 4);
  EXPECT_EQ(seen[3], 0xEF);

  ASSERT_EQ(::write(pty.master(), "stale", 5), 5);
  // The pause lets the five bytes reach the port's input queue before the flush; otherwise the
  // later read might see them arrive.
  std::this_thread::sleep_for(milliseconds(20));
  ASSERT_TRUE(port.discard_input());
  std::array<uint8_t, 8> buffer{};
  auto read = port.read_some(buffer, milliseconds(50));
  ASSERT_TRUE(read);
  EXPECT_TRUE(read.value().timed_out);
}

TEST(SerialPort, AVanishedDeviceReadsAsEndAndFailsWrites) {
  PtyPair pty;
  auto port = open_ok(pty.path());
  // After hang-up the read is ready at once and returns 0 bytes without a time-out, while writes
  // fail with EIO.
  pty.unplug();
  std::array<uint8_t, 8> buffer{};
  auto read = port.read_some(buffer, milliseconds(1000));
  ASSERT_TRUE(read);
  EXPECT_FALSE(read.value().timed_out);
  EXPECT_EQ(read.value().count, 0u);

  const std::array<uint8_t, 2> request{1, 2};
  auto written = port.write_all(request);
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().message, "Input/output error");
}

}  // namespace
}  // namespace crema::serial
