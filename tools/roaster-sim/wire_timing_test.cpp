/*
 * Fixes the serial timing arithmetic to exact nanosecond values, so any change to the bit count or
 * to the integer rounding shows up.
 */
#include "wire_timing.hpp"

#include <gtest/gtest.h>

namespace crema::sim {
namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;
using std::chrono::nanoseconds;

// A default time point serves as the origin; only offsets from it are compared.
const WireClock::time_point t0{};

TEST(WireTimingTest, ByteTimeCountsStartParityAndStopBits) {
  // 8N1 is 10 bits, so 10e9 / 9600 = 1'041'666 ns after truncation. A parity bit makes 11 bits,
  // giving 1'145'833 ns.
  EXPECT_EQ(byte_time({.baud = 9600}), nanoseconds(1'041'666));
  EXPECT_EQ(byte_time({.baud = 9600, .parity = Parity::even}), nanoseconds(1'145'833));
  EXPECT_EQ(byte_time({.baud = 115200}), nanoseconds(86'805));
  // 11 bits at 2400 baud is 11e9 / 2400 = 4'583'333 ns.
  EXPECT_EQ(byte_time({.baud = 2400, .parity = Parity::odd}), nanoseconds(4'583'333));
}

TEST(WireTimingTest, FrameSilenceIsThreeAndAHalfCharactersUpTo19200) {
  EXPECT_EQ(frame_silence({.baud = 9600}), byte_time({.baud = 9600}) * 7 / 2);
  EXPECT_EQ(frame_silence({.baud = 19200}), byte_time({.baud = 19200}) * 7 / 2);
  // 38400 is above 19200, so the fixed 1.75 ms applies.
  EXPECT_EQ(frame_silence({.baud = 38400}), microseconds(1750));
}

TEST(WireTimingTest, ReplyStartsAfterTheRequestHasCrossedTheWireAndTheTurnaround) {
  auto byte = byte_time({.baud = 9600});
  Request instant;
  instant.bytes.assign(8, 0);
  instant.first_byte_at = instant.last_byte_at = t0;
  // 8 bytes take about 8.33 ms on the wire, followed by the 5 ms turnaround.
  EXPECT_EQ(reply_start(instant, byte, milliseconds(5)), t0 + byte * 8 + milliseconds(5));

  Request slow_sender = instant;
  slow_sender.last_byte_at = t0 + milliseconds(20);  // slower than the line itself
  // The last byte at 20 ms comes later than the 8.33 ms wire time, so the reply starts at 20 + 5 =
  // 25 ms.
  EXPECT_EQ(reply_start(slow_sender, byte, milliseconds(5)), t0 + milliseconds(25));
}

TEST(WireTimingTest, ReplyBytesAreDueOneCharacterApartAndTheSecondPieceWaitsForTheGap) {
  auto byte = byte_time({.baud = 9600});
  Transmission seven{.bytes = std::vector<uint8_t>(7, 0)};
  auto due = byte_deadlines(seven, t0, byte);
  ASSERT_EQ(due.size(), 7u);
  EXPECT_EQ(due.front(), t0 + byte);
  EXPECT_EQ(due.back(), t0 + byte * 7);  // about 7.3 ms for a 7-byte reply at 9600 baud

  Transmission split{.bytes = std::vector<uint8_t>(7, 0), .split_at = 3, .gap = milliseconds(40)};
  due = byte_deadlines(split, t0, byte);
  EXPECT_EQ(due[2], t0 + byte * 3);
  // Bytes from index 3 on carry the 40 ms gap.
  EXPECT_EQ(due[3], t0 + byte * 4 + milliseconds(40));
  EXPECT_EQ(due[6], t0 + byte * 7 + milliseconds(40));
}

}  // namespace
}  // namespace crema::sim
