/*
 * Checks Modbus ASCII framing. Covers the LRC and the encoded frame with and without a corrupted
 * check byte, and hexadecimal decoding. Then covers AsciiRequestReceiver assembling a request fed
 * in pieces, rejecting bad frames, and forgetting a partial frame after one second of silence.
 */
#include "ascii_frame.hpp"

#include <gtest/gtest.h>

#include <string_view>

namespace crema::sim {
namespace {

using Bytes = std::vector<uint8_t>;
using std::chrono::milliseconds;

// Turns a literal into its raw characters, as the receiver takes them from the wire.
Bytes text(std::string_view s) {
  return Bytes(s.begin(), s.end());
}

TEST(AsciiFrameTest, LrcAndFrames) {
  EXPECT_EQ(modbus_lrc(Bytes{0x11, 0x03, 0x00, 0x6B, 0x00, 0x03}), 0x7E);
  // 04+03+02+07+D0 sums to 0xE0, so the LRC is 0x20. The corrupted form is 0x20 XOR 0xFF = 0xDF.
  EXPECT_EQ(ascii_frame(Bytes{0x04, 0x03, 0x02, 0x07, 0xD0}), text(":04030207D020\r\n"));
  EXPECT_EQ(ascii_frame(Bytes{0x04, 0x03, 0x02, 0x07, 0xD0}, true), text(":04030207D0DF\r\n"));
  // Lower-case digits decode as well as upper-case ones.
  EXPECT_EQ(ascii_decode(text(":0a0B\r\n")), (Bytes{0x0A, 0x0B}));
  EXPECT_FALSE(ascii_decode(text("0A0B\r\n")));
  EXPECT_FALSE(ascii_decode(text(":0G\r\n")));
  EXPECT_FALSE(ascii_decode(text(":0A0B")));
}

TEST(AsciiFrameTest, CutsRequestsOutOfTheCharacterStream) {
  AsciiRequestReceiver receiver;
  auto t0 = WireClock::now();
  // Noise, then a read request in three pieces.
  EXPECT_TRUE(receiver.feed(text("xx:0403"), t0).empty());
  // The request is still incomplete because no LF has arrived yet.
  EXPECT_TRUE(receiver.feed(text("47000001"), t0 + milliseconds(5)).empty());
  auto requests = receiver.feed(text("B1\r\n"), t0 + milliseconds(9));
  ASSERT_EQ(requests.size(), 1u);
  const Request& r = requests[0];
  EXPECT_EQ(r.slave, 4);
  EXPECT_EQ(r.function_code, 3);
  // Address bytes 0x47 0x00 read big-endian give 18176.
  EXPECT_EQ(r.address, 18176);
  EXPECT_EQ(r.count, 1);
  EXPECT_EQ(r.bytes, text(":040347000001B1\r\n"));
  // first_byte_at is the time of the call that carried the colon, and last_byte_at is that of the
  // call that carried the LF.
  EXPECT_EQ(r.first_byte_at, t0);
  EXPECT_EQ(r.last_byte_at, t0 + milliseconds(9));
}

TEST(AsciiFrameTest, DropsBadFrames) {
  struct Case {
    const char* what;
    std::string_view stream;
    size_t requests;
  };
  // In the restart case the partial ":0403" is discarded and the full frame after the second colon
  // is kept.
  const Case cases[] = {
      {"bad LRC", ":040347000001B2\r\n", 0},
      {"not hexadecimal", ":04034700000ZB1\r\n", 0},
      {"a new colon restarts", ":0403:010300000001FB\r\n", 1},
      {"two frames at once", ":010300000001FB\r\n:010300000001FB\r\n", 2},
  };
  for (const Case& c : cases) {
    AsciiRequestReceiver receiver;
    EXPECT_EQ(receiver.feed(text(c.stream), WireClock::now()).size(), c.requests) << c.what;
  }
}

TEST(AsciiFrameTest, ForgetsAPartialFrameAfterASecondOfSilence) {
  AsciiRequestReceiver receiver;
  auto t0 = WireClock::now();
  receiver.feed(text(":0103000000"), t0);
  EXPECT_EQ(receiver.silence_deadline(), t0 + AsciiRequestReceiver::max_gap);
  EXPECT_FALSE(receiver.expire(t0 + milliseconds(999)));
  EXPECT_TRUE(receiver.silence_deadline());
  // At exactly one second the partial frame is discarded and counted.
  EXPECT_FALSE(receiver.expire(t0 + milliseconds(1000)));
  EXPECT_FALSE(receiver.silence_deadline());
  EXPECT_EQ(receiver.dropped_frames(), 1u);
  // The tail has no colon, so it is skipped as noise and yields no request.
  EXPECT_TRUE(receiver.feed(text("01FB\r\n"), t0 + milliseconds(1001)).empty());
}

}  // namespace
}  // namespace crema::sim
